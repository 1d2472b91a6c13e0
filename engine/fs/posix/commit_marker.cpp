#include "fs/posix/commit_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/posix/left_temp_files.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"

namespace korvel::fs::posix {

namespace {

constexpr char kPrefix[] = ".korvel-";
constexpr char kSuffix[] = ".commit";
// A record is a few names; anything larger is not one of ours.
constexpr std::size_t kMostBytes = std::size_t{64} * 1024;

// Each name ends in a NUL, which no file name holds: target, backup, target...
std::string Encode(const std::vector<CommitEntry>& entries) {
    std::string bytes;
    for (const CommitEntry& entry : entries) {
        bytes += entry.target;
        bytes += '\0';
        bytes += entry.backup;
        bytes += '\0';
    }
    return bytes;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The entries of a record of process `pid`; nothing when any is not as a
// record of ours holds them. A record cut short (its process killed while it
// was written) ends before the first rename, so the entries it holds are all
// there is to put back.
std::optional<std::vector<CommitEntry>> Decode(const std::string& bytes, pid_t pid) {
    std::vector<CommitEntry> entries;
    std::size_t at = 0;
    for (;;) {
        const std::size_t target_end = bytes.find('\0', at);
        const std::size_t backup_end =
            target_end == std::string::npos ? target_end : bytes.find('\0', target_end + 1);
        if (backup_end == std::string::npos) {
            return entries;
        }
        CommitEntry entry{bytes.substr(at, target_end - at),
                          bytes.substr(target_end + 1, backup_end - target_end - 1)};
        if (!IsPlainName(entry.target) ||
            (!entry.backup.empty() && TempFileProcess(entry.backup.c_str()) != pid)) {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        at = backup_end + 1;
    }
}

// Makes the folder's entries durable: through a descriptor of its own, as the
// folder may be open only as a path.
bool SyncFolder(int folder_fd) {
    UniqueFd fd(Calls().openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    return fd.valid() && Calls().fsync(fd.get()) == 0;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = Calls().write(fd, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string CommitMarkerName(pid_t pid) {
    return kPrefix + std::to_string(pid) + kSuffix;
}

std::optional<pid_t> CommitMarkerProcess(const char* name) {
    const std::size_t length = std::strlen(name);
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (length <= prefix + suffix || length - prefix - suffix > 9 ||
        std::strncmp(name, kPrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kSuffix) != 0 || name[prefix] == '0') {
        return std::nullopt;
    }
    pid_t pid = 0;
    for (const char* at = name + prefix; at < name + length - suffix; ++at) {
        if (*at < '0' || *at > '9') {
            return std::nullopt;
        }
        pid = pid * 10 + (*at - '0');
    }
    return pid;
}

bool WriteCommitMarker(int folder_fd, const std::vector<CommitEntry>& entries) {
    const std::string name = CommitMarkerName(::getpid());
    UniqueFd fd(Calls().openat(folder_fd, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        return false;
    }
    if (WriteAll(fd.get(), Encode(entries)) && Calls().fsync(fd.get()) == 0 &&
        SyncFolder(folder_fd)) {
        return true;
    }
    const int error = errno;
    Calls().unlinkat(folder_fd, name.c_str(), 0);
    errno = error;
    return false;
}

void RemoveCommitMarker(int folder_fd) noexcept {
    const int saved = errno;
    Calls().unlinkat(folder_fd, CommitMarkerName(::getpid()).c_str(), 0);
    SyncFolder(folder_fd);
    errno = saved;
}

bool PutBackCommit(int folder_fd, const std::vector<CommitEntry>& entries) noexcept {
    const int saved = errno;
    bool all_back = true;
    for (const CommitEntry& entry : entries) {
        const char* const target = entry.target.c_str();
        if (entry.backup.empty()) {
            // There was no file: whatever stands there now is the new one.
            if (Calls().unlinkat(folder_fd, target, 0) != 0 && errno != ENOENT) {
                all_back = false;
            }
            continue;
        }
        const char* const backup = entry.backup.c_str();
        // A backup that is a second name of the file at the target (the
        // commit stopped before that target was replaced) is only removed:
        // the rename does nothing then. No backup: that file was never
        // touched.
        if (Calls().renameat(folder_fd, backup, folder_fd, target) != 0) {
            if (errno != ENOENT) {
                all_back = false;
            }
            continue;
        }
        Calls().unlinkat(folder_fd, backup, 0);
    }
    errno = saved;
    return all_back;
}

void PutBackLeftCommit(int folder_fd, const char* name) noexcept {
    const std::optional<pid_t> pid = CommitMarkerProcess(name);
    if (!pid) {
        return;
    }
    try {
        UniqueFd fd(
            Calls().openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat info;
        if (!fd.valid() || Calls().fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || static_cast<std::size_t>(info.st_size) > kMostBytes) {
            return;
        }
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t count = Calls().read(fd.get(), bytes.data() + got, bytes.size() - got);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            got += static_cast<std::size_t>(count);
        }
        const std::optional<std::vector<CommitEntry>> entries = Decode(bytes, *pid);
        if (entries && PutBackCommit(folder_fd, *entries)) {
            Calls().unlinkat(folder_fd, name, 0);
            SyncFolder(folder_fd);
        }
    } catch (...) {
        // Memory ran out: the record stays for another run.
    }
}

}  // namespace korvel::fs::posix
