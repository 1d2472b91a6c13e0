#include "fs/posix/left_temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "fs/posix/commit_marker.h"
#include "fs/posix/posix_calls.h"

namespace korvel::fs::posix {

namespace {

constexpr char kPrefix[] = ".korvel-";
constexpr char kSuffix[] = ".tmp";

// The decimal number at `text` up to `end`, as std::to_string writes one.
std::optional<std::uint64_t> Decimal(const char* text, const char* end) {
    const auto length = end - text;
    if (length <= 0 || length > 19 || (text[0] == '0' && length > 1)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char* at = text; at < end; ++at) {
        if (*at < '0' || *at > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    return value;
}

// True when process `pid` is gone: not when it lives, nor when the system
// will not say (a process of another user with that number).
bool IsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string TempFileName(pid_t pid, std::uint64_t counter) {
    return kPrefix + std::to_string(pid) + "-" + std::to_string(counter) + kSuffix;
}

std::optional<pid_t> TempFileProcess(const char* name) {
    const std::size_t length = std::strlen(name);
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (length <= prefix + suffix || std::strncmp(name, kPrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kSuffix) != 0) {
        return std::nullopt;
    }
    const char* const pid_start = name + prefix;
    const char* const end = name + length - suffix;
    const char* const dash = static_cast<const char*>(
        std::memchr(pid_start, '-', static_cast<std::size_t>(end - pid_start)));
    if (dash == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> pid = Decimal(pid_start, dash);
    // Process 0 would ask about the whole process group.
    if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()) ||
        !Decimal(dash + 1, end)) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

void RemoveLeftTempFiles(int folder_fd) noexcept {
    // A descriptor of its own: closedir closes the one it lists.
    const int list_fd =
        Calls().openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (list_fd < 0) {
        return;
    }
    DIR* const dir = Calls().fdopendir(list_fd);
    if (dir == nullptr) {
        Calls().close(list_fd);
        return;
    }
    std::vector<std::pair<std::string, pid_t>> found;
    std::vector<std::pair<std::string, pid_t>> commits;
    try {
        while (const struct dirent* entry = Calls().readdir(dir)) {
            if (const std::optional<pid_t> pid = TempFileProcess(entry->d_name)) {
                if (*pid != ::getpid()) {
                    found.emplace_back(entry->d_name, *pid);
                }
            } else if (const std::optional<pid_t> committer = CommitMarkerProcess(entry->d_name)) {
                if (*committer != ::getpid()) {
                    commits.emplace_back(entry->d_name, *committer);
                }
            }
        }
    } catch (...) {
        // Memory ran out: what was found so far is still looked at.
    }
    Calls().closedir(dir);
    // A commit cut short is put back first: the old files it kept are among
    // the temporary files removed below.
    // A record that could not be put back stays, and so must the old
    // versions it keeps, which are that process's temporary files.
    std::vector<pid_t> standing;
    for (const auto& [name, pid] : commits) {
        if (IsGone(pid)) {
            PutBackLeftCommit(folder_fd, name.c_str());
        }
        struct stat info;
        if (Calls().fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            try {
                standing.push_back(pid);
            } catch (...) {
                return;  // memory ran out: nothing is removed this time
            }
        }
    }
    for (const auto& [name, pid] : found) {
        if (std::find(standing.begin(), standing.end(), pid) != standing.end()) {
            continue;
        }
        // Looked at just before the removal, so that a process started since
        // the listing with the same number has little time to make a file of
        // that name; unlinkat removes a name itself, never what it leads to.
        struct stat info;
        if (Calls().fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && IsGone(pid)) {
            Calls().unlinkat(folder_fd, name.c_str(), 0);
        }
    }
}

}  // namespace korvel::fs::posix
