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

}  // namespace korvel::fs
