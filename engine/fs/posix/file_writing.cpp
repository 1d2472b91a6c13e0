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
#include <vector>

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

// The temporary files of the saves under way, for RemoveTemporaryFileOfSave
// (several at once when files are written as one): each slot is its folder's
// descriptor (-1 when the slot holds none) and its name. A signal handler
// reads them, so they are plain memory and lock-free atomics; a slot is
// claimed before it is filled.
constexpr std::size_t kTempSlots = 8;
struct TempSlot {
    std::atomic<bool> claimed{false};
    std::atomic<int> folder{-1};
    char name[64] = {};
};
TempSlot g_tempSlots[kTempSlots];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Makes `name` in `folder_fd` a temporary file a signal removes, before it
// is made, so that none is left at any moment; the slot it takes, or -1 when
// every slot is taken (the file is then left to the failure paths alone).
int PublishTempFile(int folder_fd, const std::string& name) {
    for (std::size_t i = 0; i < kTempSlots; ++i) {
        bool free = false;
        if (g_tempSlots[i].claimed.compare_exchange_strong(free, true)) {
            const std::size_t length = std::min(name.size(), sizeof g_tempSlots[i].name - 1);
            std::memcpy(g_tempSlots[i].name, name.data(), length);
            g_tempSlots[i].name[length] = '\0';
            g_tempSlots[i].folder.store(folder_fd);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ForgetTempFile(int slot) {
    if (slot >= 0) {
        g_tempSlots[slot].folder.store(-1);
        g_tempSlots[slot].claimed.store(false);
    }
}

// Creates a new, empty temporary file in `folder_fd`; its name into `name`,
// the slot it is published in into `slot`.
UniqueFd CreateTempFile(int folder_fd, std::string& name, int& slot) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".korvel-" + std::to_string(::getpid()) + "-" +
               std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
        slot = PublishTempFile(folder_fd, name);
        UniqueFd fd(
            Calls().openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid()) {
            return fd;
        }
        const int error = errno;
        ForgetTempFile(slot);
        if (error != EEXIST) {
            errno = error;
            return fd;
        }
    }
    slot = -1;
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

// A file written whole to a temporary file beside its target, waiting to be
// renamed over it; a target written in place has no temporary file.
struct StagedFile {
    UniqueFd folder;
    std::string temp_name;  // empty when written in place
    int slot = -1;          // where a signal finds the temporary file
    std::string name;
    NativeString reported;
};

// Removes the temporary file of `staged`, leaving its target as it was.
void Discard(StagedFile& staged) {
    if (!staged.temp_name.empty()) {
        Calls().unlinkat(staged.folder.get(), staged.temp_name.c_str(), 0);
        staged.temp_name.clear();
    }
    ForgetTempFile(std::exchange(staged.slot, -1));
}

// Renames the temporary file of `staged` over its target; on failure the
// temporary file is removed and the target left as it was.
void Commit(StagedFile& staged) {
    if (staged.temp_name.empty()) {
        return;
    }
    if (Calls().renameat(staged.folder.get(), staged.temp_name.c_str(), staged.folder.get(),
                         staged.name.c_str()) != 0) {
        const int error = errno;
        Discard(staged);
        ThrowWriteError(error, staged.reported);
    }
    staged.temp_name.clear();
    ForgetTempFile(std::exchange(staged.slot, -1));
}

// Writes `data` to a new temporary file in `folder_fd`, to be renamed over
// `name`, published for signals in `slot`. On any failure the temporary file
// is removed.
std::string WriteTemporaryFile(int folder_fd, TextView data, const Target& target,
                               const NativeString& reported, int& slot) {
    std::string temp_name;
    UniqueFd temp = CreateTempFile(folder_fd, temp_name, slot);
    if (!temp.valid()) {
        ThrowWriteError(errno, reported);
    }
    const auto fail = [&](int error) {
        temp.Reset();
        Calls().unlinkat(folder_fd, temp_name.c_str(), 0);
        ForgetTempFile(std::exchange(slot, -1));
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
    return temp_name;
}

// Writes `data` for `path`, to a temporary file to be renamed over it or, for
// a device, FIFO or socket, in place; failures name `reported`, the path the
// caller gave, when a link led on to `path`.
StagedFile Stage(const NativeString& path, TextView data, int links_left,
                 const NativeString& reported) {
    const auto [folder, name] = SplitFolderAndName(path);
    if (name.empty()) {
        ThrowWriteError(path.empty() ? ENOENT : EISDIR, reported);
    }
    UniqueFd folder_fd(OpenNative(folder, kPassThroughFlags));
    if (!folder_fd.valid()) {
        ThrowWriteError(errno, reported);
    }
    const Target target = LookAtTarget(folder_fd.get(), name, reported);
    StagedFile staged;
    switch (target.kind) {
        case Target::Kind::kFolder:
            ThrowWriteError(EISDIR, reported);
        case Target::Kind::kSpecial:
            WriteInPlace(folder_fd.get(), name, data, reported);
            return staged;
        case Target::Kind::kLink:
            // Replace (or make) the file the link leads to, and keep the link.
            if (links_left == 0) {
                ThrowWriteError(ELOOP, reported);
            }
            return Stage(LinkTarget(folder_fd.get(), folder, name, reported), data, links_left - 1,
                         reported);
        case Target::Kind::kNothing:
        case Target::Kind::kFile:
            staged.temp_name =
                WriteTemporaryFile(folder_fd.get(), data, target, reported, staged.slot);
            staged.folder = std::move(folder_fd);
            staged.name = name;
            staged.reported = reported;
            return staged;
    }
    return staged;
}

constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP

}  // namespace

void RemoveTemporaryFileOfSave() noexcept {
    for (TempSlot& slot : g_tempSlots) {
        const int folder = slot.folder.exchange(-1);
        if (folder >= 0) {
            // unlinkat itself: the table may hold a test's function.
            ::unlinkat(folder, slot.name, 0);
        }
    }
}

void WriteFileAtomically(const NativeString& path, TextView data) {
    StagedFile staged = Stage(path, data, kMostLinks, path);
    Commit(staged);
}

void WriteFilesAtomically(const std::vector<FileToWrite>& files) {
    std::vector<StagedFile> staged;
    staged.reserve(files.size());
    std::size_t committed = 0;
    try {
        for (const FileToWrite& file : files) {
            staged.push_back(Stage(file.path, file.data, kMostLinks, file.path));
        }
        for (; committed < staged.size(); ++committed) {
            Commit(staged[committed]);
        }
    } catch (...) {
        for (std::size_t i = committed; i < staged.size(); ++i) {
            Discard(staged[i]);
        }
        throw;
    }
}

}  // namespace korvel::fs
