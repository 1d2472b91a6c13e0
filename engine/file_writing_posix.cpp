// Writing files on Linux: the page is written to a temporary file beside its
// target and renamed over it, so a failed save leaves the old file whole.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

#include "file_error.h"
#include "file_system.h"
#include "posix_fd.h"

namespace korvel::fs {
namespace {

using posix::kPassThroughFlags;
using posix::OpenNative;
using posix::UniqueFd;

// Writes all of `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, TextView data) {
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

[[noreturn]] void ThrowWriteError(int error, const NativeString& path) {
    throw FileError::FromErrno(error, PathToText(path));
}

// Writes `data` to what `fd` refers to and closes it; throws on failure.
void WriteAndClose(UniqueFd fd, TextView data, const NativeString& path) {
    if (!WriteAll(fd.get(), data)) {
        ThrowWriteError(errno, path);
    }
    if (::close(fd.Release()) != 0) {
        ThrowWriteError(errno, path);
    }
}

// Splits a native file path into its folder (where a temporary file can go)
// and its last name.
std::pair<NativeString, NativeString> SplitFolderAndName(const NativeString& path) {
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == NativeString::npos) {
        return {".", path};
    }
    NativeString folder = path.substr(0, slash);
    if (folder.empty()) {
        folder = "/";
    }
    return {folder, path.substr(slash + 1)};
}

// The target of link `name` in `folder_fd`; false with errno set on failure.
bool ReadLink(int folder_fd, const std::string& name, std::string& target) {
    target.assign(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder_fd, name.c_str(), target.data(), target.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            if (target.empty()) {
                errno = ENOENT;
                return false;
            }
            return true;
        }
        target.resize(target.size() * 2);
    }
}

std::atomic<unsigned> g_temp_counter{0};

// Creates a new, empty temporary file in `folder_fd`; its name into `name`.
UniqueFd CreateTempFile(int folder_fd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".korvel-" + std::to_string(::getpid()) + "-" +
               std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
        UniqueFd fd(
            ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid() || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

// Writes `data` over `path`; failures name `reported`, the path the caller
// gave, when a link led on to `path`.
void WriteAtomically(const NativeString& path, TextView data, int links_left,
                     const NativeString& reported) {
    const auto [folder, name] = SplitFolderAndName(path);
    if (name.empty()) {
        ThrowWriteError(path.empty() ? ENOENT : EISDIR, reported);
    }
    const UniqueFd folder_fd(OpenNative(folder, kPassThroughFlags));
    if (!folder_fd.valid()) {
        ThrowWriteError(errno, reported);
    }

    struct stat target;
    const bool exists = ::fstatat(folder_fd.get(), name.c_str(), &target, 0) == 0;
    if (exists) {
        if (S_ISDIR(target.st_mode)) {
            ThrowWriteError(EISDIR, reported);
        }
        if (!S_ISREG(target.st_mode)) {
            // A device, FIFO or socket (/dev/stdout, a pipe) cannot be
            // replaced without destroying it; it is written in place.
            UniqueFd fd(::openat(folder_fd.get(), name.c_str(), O_WRONLY | O_CLOEXEC));
            if (!fd.valid()) {
                ThrowWriteError(errno, reported);
            }
            WriteAndClose(std::move(fd), data, reported);
            return;
        }
        struct stat link;
        if (::fstatat(folder_fd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            // Replace the file the link leads to, and keep the link.
            if (links_left == 0) {
                ThrowWriteError(ELOOP, reported);
            }
            std::string target_path;
            if (!ReadLink(folder_fd.get(), name, target_path)) {
                ThrowWriteError(errno, reported);
            }
            if (target_path.front() != kSeparator) {
                target_path = folder + kSeparator + target_path;
            }
            WriteAtomically(target_path, data, links_left - 1, reported);
            return;
        }
    }

    std::string temp_name;
    UniqueFd temp = CreateTempFile(folder_fd.get(), temp_name);
    if (!temp.valid()) {
        ThrowWriteError(errno, reported);
    }
    const auto fail = [&](int error) {
        temp.Reset();
        ::unlinkat(folder_fd.get(), temp_name.c_str(), 0);
        ThrowWriteError(error, reported);
    };
    if (exists) {
        // The page replaces the file, so it keeps the file's permissions.
        ::fchmod(temp.get(), target.st_mode & 07777);
    }
    if (!WriteAll(temp.get(), data) || ::fsync(temp.get()) != 0) {
        fail(errno);
    }
    if (::close(temp.Release()) != 0) {
        fail(errno);
    }
    if (::renameat(folder_fd.get(), temp_name.c_str(), folder_fd.get(), name.c_str()) != 0) {
        fail(errno);
    }
}

}  // namespace

void WriteFileAtomically(const NativeString& path, TextView data) {
    constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
    WriteAtomically(path, data, kMostLinks, path);
}

void WriteFile(const NativeString& path, TextView data) {
    UniqueFd fd(OpenNative(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        ThrowWriteError(errno, path);
    }
    WriteAndClose(std::move(fd), data, path);
}

}  // namespace korvel::fs
