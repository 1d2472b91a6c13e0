// The files charts need that are not there, looked for the way the players
// look for them.
//
// A chart names its sounds, images and videos relative to its own folder
// (ChartReading::used_files). Each is looked for case-insensitively, as on
// Windows (a-z and the full-width letters as their capitals), by the text the
// finder gives a listed name (fs::NameToText), so that a name is compared as
// the CP932 text the chart itself holds. A file not there as named still
// counts as there under another extension of its kind that players fall back
// to: a sound as .wav .ogg .flac .mp3, an image or a video (a #BMPxx may be
// either) as .bmp .png .jpg .jpeg .gif .mpg .mpeg .mp4 .avi .wmv .webm .m4v
// .mkv. Either separator, "/" or "\", goes between folder names.
//
// Each folder is listed once, whole, through the file-system layer
// (fs::FolderTrail), the first time a chart needs it, and its names are kept
// while the charts that need it come: the charts of one song folder cost one
// listing, never a look-up per name. The names of at most kFoldersKept
// folders are kept, so that a collection of many large song folders, whose
// charts come folder by folder, does not hold every name it has. A folder that cannot be listed
// (refused, or the system short of descriptors) says nothing of its files: none of them is called
// missing. Safe to use from several threads at once.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel {

class NeededFiles {
public:
    static constexpr std::size_t kFoldersKept = 64;

    NeededFiles();
    ~NeededFiles();
    NeededFiles(const NeededFiles&) = delete;
    NeededFiles& operator=(const NeededFiles&) = delete;

    // Of the files `used` of the chart at native path `chart`, the ones found
    // nowhere, in the order of `used`, as `used` names them.
    std::vector<Text> MissingOf(const fs::NativeString& chart, const std::vector<Text>& used);

    // How many listings were made so far.
    std::size_t Listings() const { return m_listings; }

private:
    struct Names;

    // The names of folder `folder`, listing it the first time.
    std::shared_ptr<const Names> NamesOf(const fs::NativeString& folder);
    bool IsThere(const fs::NativeString& chart_folder, TextView used);

    struct Slot;
    std::mutex m_mutex;
    std::unordered_map<fs::NativeString, std::shared_ptr<Slot>> m_folders;
    std::atomic<std::size_t> m_listings{0};
};

}  // namespace korvel
