// The Linux side of the cache files.
#include "fs/cache_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/path_names.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"
#include "fs/staged_file.h"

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

// Where the cache folder goes, its base made when missing; nothing when
// there is no base.
std::optional<NativeString> CacheFolderPath() {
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
    return base + "/korvel";
}

}  // namespace

std::optional<NativeString> CacheFolder() {
    std::optional<NativeString> folder = CacheFolderPath();
    if (!folder || !PrivateFolder(*folder)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<CacheDirectory> OpenCacheFolder() {
    const std::optional<NativeString> folder = CacheFolderPath();
    if (!folder) {
        return std::nullopt;
    }
    return CacheDirectory::Open(*folder);
}

std::optional<NativeString> CacheFolder(const NativeString& name) {
    std::optional<NativeString> folder = CacheFolder();
    if (!folder) {
        return std::nullopt;
    }
    *folder += "/" + name;
    if (!PrivateFolder(*folder)) {
        return std::nullopt;
    }
    return folder;
}

namespace {

// Reads `size` bytes of `fd` into `data` from `done` on; false on an error or
// where the file is shorter.
bool ReadFully(int fd, char* data, std::size_t done, std::size_t size) {
    while (done < size) {
        const ssize_t got = Calls().read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The bytes of the cache file open as `fd` (ReadCacheFile).
std::optional<std::string> ReadOpenCacheFile(
    const UniqueFd& fd, std::size_t head_size,
    const std::function<std::uint64_t(std::string_view head)>& most) {
    struct stat info;
    if (!fd.valid() || Calls().fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !IsPrivate(info)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, head_size)), '\0');
    if (!ReadFully(fd.get(), head.data(), 0, head.size()) || size > most(head)) {
        return std::nullopt;
    }
    try {
        std::string data = std::move(head);
        data.resize(static_cast<std::size_t>(size));
        if (!ReadFully(fd.get(), data.data(), std::min<std::size_t>(head_size, data.size()),
                       data.size())) {
            return std::nullopt;
        }
        return data;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // a cache costs time, never a run
    }
}

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

bool IsPlainName(const NativeString& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == NativeString::npos;
}

}  // namespace

std::optional<std::string> ReadCacheFile(
    const NativeString& path, std::size_t head_size,
    const std::function<std::uint64_t(std::string_view head)>& most) {
    return ReadOpenCacheFile(UniqueFd(Calls().open(path.c_str(), kReadFlags, 0)), head_size, most);
}

std::optional<CacheDirectory> CacheDirectory::Open(const NativeString& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    UniqueFd fd(Calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    struct stat info;
    if (!fd.valid() || Calls().fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !IsPrivate(info)) {
        return std::nullopt;
    }
    return CacheDirectory(folder, fd.Release());
}

CacheDirectory::CacheDirectory(CacheDirectory&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, -1)) {}

CacheDirectory::~CacheDirectory() {
    if (m_handle >= 0) {
        Calls().close(static_cast<int>(m_handle));
    }
}

std::optional<std::string> CacheDirectory::Read(
    const NativeString& name, std::size_t head_size,
    const std::function<std::uint64_t(std::string_view head)>& most) const {
    if (!IsPlainName(name)) {
        return std::nullopt;
    }
    return ReadOpenCacheFile(
        UniqueFd(Calls().openat(static_cast<int>(m_handle), name.c_str(), kReadFlags, 0)),
        head_size, most);
}

bool CacheDirectory::Write(const NativeString& name, const std::string& data) const {
    try {
        StagedFile file(static_cast<int>(m_handle), name, JoinPath(m_path, name));
        file.Write(data);
        file.Commit();
        return true;
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace korvel::fs
