/*
 * Works out which of the files a chart uses are absent from disk, comparing names in upper case so
 * that letter case does not matter. MissingOf asks IsThere about each name; IsThere walks the
 * name's folders from the chart's own and looks in listings that NamesOf reads and keeps in
 * m_folders for later calls and other threads. Doubt counts as present: a folder that could not be
 * listed never makes a file missing.
 */
#include "charts/needed_files.h"

#include <unordered_set>
#include <utility>

#include "fs/path_names.h"

namespace korvel {

namespace {

// Entries must be in upper case, since they are compared with and appended to names that went
// through ToUpper.
constexpr const char* kSoundExtensions[] = {"WAV", "OGG", "FLAC", "MP3"};
constexpr const char* kPictureExtensions[] = {"BMP", "PNG", "JPG", "JPEG", "GIF", "MPG", "MPEG",
                                              "MP4", "AVI", "WMV", "WEBM", "M4V", "MKV"};

template <std::size_t N>
bool IsOneOf(TextView extension, const char* const (&extensions)[N]) {
    for (const char* candidate : extensions) {
        if (extension == candidate) {
            return true;
        }
    }
    return false;
}

// The names of path `path`, split at either separator character by
// character (a trail byte 0x5C is no separator), without empty names.
std::vector<TextView> NamesOfPath(TextView path) {
    // The views point into the caller's path, which must outlive them. "se//kick.wav" gives "se"
    // and "kick.wav": at the second slash begin equals at, so nothing is added.
    std::vector<TextView> names;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t length = CharLength(path, at);
        if (length == 1 && (path[at] == '/' || path[at] == '\\')) {
            if (at > begin) {
                names.push_back(path.substr(begin, at - begin));
            }
            begin = at + 1;
        }
        at += length;
    }
    if (path.size() > begin) {
        names.push_back(path.substr(begin));
    }
    return names;
}

}  // namespace

// A folder's names, upper-cased: its files, and its folders with the native
// names that enter them.
struct NeededFiles::Names {
    bool listed = false;  // false: the folder could not be listed
    std::unordered_set<Text> files;
    std::unordered_map<Text, fs::NativeString> folders;
};

// The flag lets a listing run outside m_mutex, so a slow folder holds up only the threads that
// need it. names is set inside the call_once and read only after it; if the listing throws, the
// flag stays unset and the next caller lists again.
struct NeededFiles::Slot {
    std::once_flag listed;
    std::shared_ptr<const Names> names;
};

NeededFiles::NeededFiles() = default;
NeededFiles::~NeededFiles() = default;

std::shared_ptr<const NeededFiles::Names> NeededFiles::NamesOf(const fs::NativeString& folder) {
    std::shared_ptr<Slot> slot;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Only a folder not yet kept empties the full map; a dropped folder is listed afresh when
        // next needed.
        if (m_folders.size() >= kFoldersKept && m_folders.count(folder) == 0) {
            // A thread that holds a slot keeps it as long as it needs it.
            m_folders.clear();
        }
        std::shared_ptr<Slot>& at = m_folders[folder];
        if (!at) {
            at = std::make_shared<Slot>();
        }
        slot = at;
    }
    // Another thread that needs the same folder waits for this listing
    // rather than making its own.
    std::call_once(slot->listed, [&] {
        ++m_listings;
        auto names = std::make_shared<Names>();
        fs::FolderTrail trail;
        const fs::FolderTrail::Entered entered = trail.EnterFirst(folder);
        if (entered.step == fs::FolderTrail::Step::kEntered) {
            fs::FolderTrail::Listing listing = trail.List(
                [](const fs::FolderEntry& entry) { return entry.kind != fs::EntryKind::kOther; });
            // A listing that broke off may still fill the sets below, but IsThere looks at listed
            // first and draws no conclusion from them.
            names->listed = listing.error == 0;
            for (fs::FolderEntry& entry : listing.entries) {
                Text name = ToUpper(fs::NameToText(entry.name));
                if (entry.kind == fs::EntryKind::kFile) {
                    names->files.insert(std::move(name));
                } else {
                    // Where two folder names differ only in letter case, emplace keeps the first
                    // one listed.
                    names->folders.emplace(std::move(name), std::move(entry.name));
                }
            }
        } else {
            // Nothing there is a folder without files; one that would not
            // open tells nothing.
            names->listed = entered.step == fs::FolderTrail::Step::kMissing ||
                            entered.step == fs::FolderTrail::Step::kNotAFolder;
        }
        slot->names = std::move(names);
    });
    return slot->names;
}

bool NeededFiles::IsThere(const fs::NativeString& chart_folder, TextView used) {
    std::vector<TextView> names = NamesOfPath(used);
    if (names.empty()) {
        return true;  // names no file
    }
    const Text file = ToUpper(names.back());
    names.pop_back();
    fs::NativeString folder = chart_folder;
    for (const TextView name : names) {
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            // Goes up by the path alone, without listing the folder being left.
            folder = fs::FolderOf(folder);
            continue;
        }
        const std::shared_ptr<const Names> listed = NamesOf(folder);
        if (!listed->listed) {
            return true;
        }
        const auto at = listed->folders.find(ToUpper(name));
        if (at == listed->folders.end()) {
            return false;
        }
        // The name as the disk spells it, since the chart's spelling may not open on a
        // case-sensitive file system.
        fs::AppendName(folder, at->second);
    }
    const std::shared_ptr<const Names> listed = NamesOf(folder);
    if (!listed->listed || listed->files.count(file) != 0) {
        return true;
    }
    const Pos dot = FindLastChar(file, '.');
    if (dot == kNotFound) {
        return false;
    }
    // The stem keeps its dot: "KICK.WAV" splits into "KICK." and "WAV", so appending "OGG" gives
    // "KICK.OGG".
    const TextView stem = TextView(file).substr(0, static_cast<std::size_t>(dot) + 1);
    const TextView extension = TextView(file).substr(static_cast<std::size_t>(dot) + 1);
    const auto found_as = [&](const auto& extensions) {
        for (const char* candidate : extensions) {
            if (listed->files.count(Text(stem) + candidate) != 0) {
                return true;
            }
        }
        return false;
    };
    // Another extension stands in only within its own group: "BG.MP4" satisfies "BG.BMP", "BG.OGG"
    // does not. An extension in neither group needs the exact name.
    if (IsOneOf(extension, kSoundExtensions)) {
        return found_as(kSoundExtensions);
    }
    if (IsOneOf(extension, kPictureExtensions)) {
        return found_as(kPictureExtensions);
    }
    return false;
}

// The result keeps the order and spelling of used, and a name given twice is reported twice.
std::vector<Text> NeededFiles::MissingOf(const fs::NativeString& chart,
                                         const std::vector<Text>& used) {
    std::vector<Text> missing;
    if (used.empty()) {
        return missing;
    }
    const fs::NativeString folder = fs::FolderOf(chart);
    for (const Text& name : used) {
        if (!IsThere(folder, name)) {
            missing.push_back(name);
        }
    }
    return missing;
}

}  // namespace korvel
