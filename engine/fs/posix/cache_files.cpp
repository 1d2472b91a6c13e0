// The Linux side of the cache files.
#include "fs/cache_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "fs/file_system.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"

namespace korvel::fs {

using posix::Calls;
using posix::UniqueFd;

namespace {

// Only the user may have written what is in a folder or file of this kind.
bool IsPrivate(const struct stat& info) {
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `folder` made when missing (only the user may enter it), and trusted.
bool PrivateFolder(const NativeString& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info;
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && IsPrivate(info);
}

}  // namespace

std::optional<NativeString> CacheFolder() {
    NativeString base;
    const char* const cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home != nullptr && cache_home[0] == '/') {
        base = cache_home;
    } else {
        const char* const home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return std::nullopt;
        }
        base = NativeString(home) + "/.cache";
    }
    // The base may be anyone's (it is the user's choice); our own folder in
    // it must be ours alone.
    ::mkdir(base.c_str(), 0700);
    NativeString folder = base + "/korvel";
    if (!PrivateFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> ReadCacheFile(const NativeString& path, std::uint64_t most) {
    const UniqueFd fd(
        Calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0));
    struct stat info;
    if (!fd.valid() || Calls().fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !IsPrivate(info) || static_cast<std::uint64_t>(info.st_size) > most) {
        return std::nullopt;
    }
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = Calls().read(fd.get(), data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;  // an error, or shorter than it said it was
        }
        done += static_cast<std::size_t>(got);
    }
    return data;
}

}  // namespace korvel::fs
