// Writing files on Linux: the page is written to a temporary file beside its
// target and renamed over it, so a failed save leaves the old file whole, and
// a signal that ends the program during the save can remove it.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/posix/posix_fd.h"

namespace korvel::fs {
namespace {

using posix::Calls;
using posix::kPassThroughFlags;
using posix::OpenNative;
using posix::UniqueFd;

// Writes all of `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, TextView data) {
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = Calls().write(fd, next, left);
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
    throw FileError::FromOsError(error, PathToText(path));
}

// Writes `data` to what `fd` refers to and closes it; throws on failure.
void WriteAndClose(UniqueFd fd, TextView data, const NativeString& path) {
    if (!WriteAll(fd.get(), data)) {
        ThrowWriteError(errno, path);
    }
    if (Calls().close(fd.Release()) != 0) {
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
        const ssize_t length =
            Calls().readlinkat(folder_fd, name.c_str(), target.data(), target.size());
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

// The temporary file of the save under way, for RemoveTemporaryFileOfSave:
// its folder's descriptor (-1 when there is none) and its name. A signal
// handler reads them, so they are plain memory and a lock-free atomic.
std::atomic<int> g_temp_folder{-1};
char g_temp_name[64] = {};
static_assert(std::atomic<int>::is_always_lock_free);

// Makes `name` in `folder_fd` the temporary file a signal removes; before
// it is made, so that none is left at any moment.
void PublishTempFile(int folder_fd, const std::string& name) {
    g_temp_folder.store(-1);
    const std::size_t length = std::min(name.size(), sizeof g_temp_name - 1);
    std::memcpy(g_temp_name, name.data(), length);
    g_temp_name[length] = '\0';
    g_temp_folder.store(folder_fd);
}

void ForgetTempFile() {
    g_temp_folder.store(-1);
}

// Creates a new, empty temporary file in `folder_fd`; its name into `name`.
UniqueFd CreateTempFile(int folder_fd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".korvel-" + std::to_string(::getpid()) + "-" +
               std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
        PublishTempFile(folder_fd, name);
        UniqueFd fd(
            Calls().openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid()) {
            return fd;
        }
        if (errno != EEXIST) {
            ForgetTempFile();
            return fd;
        }
    }
    ForgetTempFile();
    errno = EEXIST;
    return UniqueFd();
}

// What stands at the place a page is saved to.
struct Target {
    enum class Kind { kNothing, kFile, kFolder, kLink, kSpecial };
    // kLink: a link to a file, or a link to nothing yet (the file it names
    // is made, as the shell's ">" makes it).
    Kind kind = Kind::kNothing;
    mode_t permissions = 0;  // of a file, or of the file a link leads to
};

// Throws FileError naming `reported` when links lead round in a loop.
Target LookAtTarget(int folder_fd, const std::string& name, const NativeString& reported) {
    struct stat info;
    if (Calls().fstatat(folder_fd, name.c_str(), &info, 0) != 0) {
        if (errno == ELOOP) {
            ThrowWriteError(ELOOP, reported);
        }
        struct stat link;
        const bool dangling =
            Calls().fstatat(folder_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode);
        return {dangling ? Target::Kind::kLink : Target::Kind::kNothing, 0};
    }
    Target target;
    target.permissions = info.st_mode & 07777;
    if (S_ISDIR(info.st_mode)) {
        target.kind = Target::Kind::kFolder;
    } else if (!S_ISREG(info.st_mode)) {
        target.kind = Target::Kind::kSpecial;
    } else {
        struct stat link;
        const bool is_link =
            Calls().fstatat(folder_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode);
        target.kind = is_link ? Target::Kind::kLink : Target::Kind::kFile;
    }
    return target;
}

// A device, FIFO or socket (/dev/stdout, a pipe) cannot be replaced without
// destroying it; it is written in place.
void WriteInPlace(int folder_fd, const std::string& name, TextView data,
                  const NativeString& reported) {
    UniqueFd fd(Calls().openat(folder_fd, name.c_str(), O_WRONLY | O_CLOEXEC, 0));
    if (!fd.valid()) {
        ThrowWriteError(errno, reported);
    }
    WriteAndClose(std::move(fd), data, reported);
}

// The path of the file link `name` in `folder` leads to.
NativeString LinkTarget(int folder_fd, const NativeString& folder, const std::string& name,
                        const NativeString& reported) {
    std::string target;
    if (!ReadLink(folder_fd, name, target)) {
        ThrowWriteError(errno, reported);
    }
    if (target.front() != kSeparator) {
        target = folder + kSeparator + target;
    }
    return target;
}

// Writes `data` to a new temporary file in `folder_fd` and renames it over
// `name`. On any failure the temporary file is removed and `name` is left as
// it was.
void ReplaceThroughTemporaryFile(int folder_fd, const std::string& name, TextView data,
                                 const Target& target, const NativeString& reported) {
    std::string temp_name;
    UniqueFd temp = CreateTempFile(folder_fd, temp_name);
    if (!temp.valid()) {
        ThrowWriteError(errno, reported);
    }
    const auto fail = [&](int error) {
        temp.Reset();
        Calls().unlinkat(folder_fd, temp_name.c_str(), 0);
        ForgetTempFile();
        ThrowWriteError(error, reported);
    };
    if (target.kind == Target::Kind::kFile) {
        // The page replaces the file, so it keeps the file's permissions.
        Calls().fchmod(temp.get(), target.permissions);
    }
    if (!WriteAll(temp.get(), data) || Calls().fsync(temp.get()) != 0) {
        fail(errno);
    }
    if (Calls().close(temp.Release()) != 0) {
        fail(errno);
    }
    if (Calls().renameat(folder_fd, temp_name.c_str(), folder_fd, name.c_str()) != 0) {
        fail(errno);
    }
    ForgetTempFile();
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
    const Target target = LookAtTarget(folder_fd.get(), name, reported);
    switch (target.kind) {
        case Target::Kind::kFolder:
            ThrowWriteError(EISDIR, reported);
        case Target::Kind::kSpecial:
            WriteInPlace(folder_fd.get(), name, data, reported);
            return;
        case Target::Kind::kLink:
            // Replace (or make) the file the link leads to, and keep the link.
            if (links_left == 0) {
                ThrowWriteError(ELOOP, reported);
            }
            WriteAtomically(LinkTarget(folder_fd.get(), folder, name, reported), data,
                            links_left - 1, reported);
            return;
        case Target::Kind::kNothing:
        case Target::Kind::kFile:
            ReplaceThroughTemporaryFile(folder_fd.get(), name, data, target, reported);
            return;
    }
}

}  // namespace

void RemoveTemporaryFileOfSave() noexcept {
    const int folder = g_temp_folder.exchange(-1);
    if (folder >= 0) {
        // unlinkat itself: the table may hold a test's function.
        ::unlinkat(folder, g_temp_name, 0);
    }
}

void WriteFileAtomically(const NativeString& path, TextView data) {
    constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
    WriteAtomically(path, data, kMostLinks, path);
}

}  // namespace korvel::fs
