// File descriptors and paths of any length, shared by the Linux side of the
// file-system layer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/posix/posix_calls.h"

namespace korvel::fs::posix {

#ifdef O_PATH
// Folders passed through on the way to a name need no read permission.
constexpr int kPassThroughFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kPassThroughFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Owns a file descriptor; close() keeps errno, so a failure's cause survives
// the clean-up.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset() {
        if (m_fd >= 0) {
            const int saved = errno;
            Calls().close(m_fd);
            errno = saved;
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

// The names of `path` between its separators; empty names (doubled or
// trailing separators) are left out.
std::vector<std::string_view> SplitNames(std::string_view path);

// The identity of the file `info` describes.
FileIdentity IdentityFromStat(const struct stat& info);

// open(2) for a native path of any length: a path the kernel refuses as too
// long is opened name by name with openat.
int OpenNative(const NativeString& path, int flags, mode_t mode = 0);

}  // namespace korvel::fs::posix
