// The program's own cache files: in a folder of the user's own, read only
// when nobody else could have written them, replaced whole. Nothing here
// throws: a cache that cannot be read or written costs time, never a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fs/file_system.h"

namespace korvel::fs {

// The folder for the program's cache files ($XDG_CACHE_HOME/korvel, else
// ~/.cache/korvel; on Windows %LOCALAPPDATA%\KORVEL), made when missing.
// Nothing when there is none, or when it is not the user's own or others
// may write into it.
std::optional<NativeString> CacheFolder();

// Folder `name` in CacheFolder(), made when missing, on the same terms.
std::optional<NativeString> CacheFolder(const NativeString& name);

// The bytes of cache file `path`: nothing when it is missing, is no regular
// file, is a link, is not the user's own, may be written by others, is larger
// than the bound `most` gives for its first `head_size` bytes (all of it when
// it is shorter), or cannot be read, memory running out included. So the file
// says first what it can hold, and a damaged one is not read whole.
std::optional<std::string> ReadCacheFile(
    const NativeString& path, std::size_t head_size,
    const std::function<std::uint64_t(std::string_view head)>& most);

// Replaces cache file `path` with `data` through a temporary file in its
// folder that only the user may read; false, leaving `path` as it was, when
// that fails.
bool WriteCacheFile(const NativeString& path, const std::string& data);

// A cache folder, open: checked once, when it is opened, and used from then
// on only through what was opened, never by its path again. Whoever may
// rename the folders above it (the user, when root runs with the user's
// $HOME, as sudo -E does) cannot send a read or a write elsewhere after the
// check. On Windows the folder is the user's own and is used by its path.
class CacheDirectory {
public:
    // Opens `folder`, made when missing (only the user may enter it), never
    // through a link at its last name: nothing when it is no folder, is a
    // link, is not the user's own or others may write into it.
    static std::optional<CacheDirectory> Open(const NativeString& folder);

    CacheDirectory(CacheDirectory&& other) noexcept;
    CacheDirectory& operator=(CacheDirectory&&) = delete;
    CacheDirectory(const CacheDirectory&) = delete;
    CacheDirectory& operator=(const CacheDirectory&) = delete;
    ~CacheDirectory();

    // The path it was opened by, for messages.
    const NativeString& path() const { return m_path; }

    // ReadCacheFile for the file `name` in the folder.
    std::optional<std::string> Read(
        const NativeString& name, std::size_t head_size,
        const std::function<std::uint64_t(std::string_view head)>& most) const;

    // WriteCacheFile for the file `name` in the folder: the temporary file,
    // the rename and the removal of what a killed run left there all happen
    // in the folder opened.
    bool Write(const NativeString& name, const std::string& data) const;

private:
    CacheDirectory(NativeString path, std::intptr_t handle) noexcept
        : m_path(std::move(path)), m_handle(handle) {}

    NativeString m_path;
    std::intptr_t m_handle;  // Linux: the folder's descriptor; -1 on Windows
};

// CacheFolder's folder, opened (CacheDirectory::Open).
std::optional<CacheDirectory> OpenCacheFolder();

}  // namespace korvel::fs
