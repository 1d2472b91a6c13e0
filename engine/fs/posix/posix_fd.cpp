/*
 * Opens paths of any length and turns stat results into file identities. OpenNative hands the
 * kernel the whole path where it can; otherwise OpenByWalking cuts it up with SplitNames and opens
 * one folder after another, each relative to the one before. Failures come back as -1 with errno
 * set.
 */
#include "fs/posix/posix_fd.h"

#include <climits>

#include <string>
#include <string_view>
#include <vector>

namespace korvel::fs::posix {

std::vector<std::string_view> SplitNames(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t begin = 0;
    // For "/a//b/" this yields "a" and "b": a separator found at begin gives an empty name, which
    // is skipped. The views point into the caller's text, which must outlive them.
    while (begin <= path.size()) {
        std::size_t end = path.find(kSeparator, begin);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > begin) {
            names.push_back(path.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return names;
}

namespace {

// Opens `path` name by name, for paths the kernel refuses as a whole.
int OpenByWalking(const NativeString& path, int flags, mode_t mode) {
    const bool absolute = !path.empty() && path.front() == kSeparator;
    UniqueFd folder(Calls().open(absolute ? "/" : ".", kPassThroughFlags, 0));
    if (!folder.valid()) {
        return -1;
    }
    const std::vector<std::string_view> names = SplitNames(path);
    // Only separators were given, so the starting folder itself is opened.
    if (names.empty()) {
        return Calls().openat(folder.get(), ".", flags, mode);
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const std::string name(names[i]);
        UniqueFd next(Calls().openat(folder.get(), name.c_str(), kPassThroughFlags, 0));
        if (!next.valid()) {
            return -1;
        }
        // The move closes the previous folder, so a deep path holds at most two folder descriptors
        // at once.
        folder = std::move(next);
    }
    const std::string last(names.back());
    return Calls().openat(folder.get(), last.c_str(), flags, mode);
}

}  // namespace

int OpenNative(const NativeString& path, int flags, mode_t mode) {
    // PATH_MAX counts the terminating zero, so a path of exactly that size is already too long.
    if (path.size() < PATH_MAX) {
        const int fd = Calls().open(path.c_str(), flags, mode);
        if (fd >= 0 || errno != ENAMETOOLONG) {
            return fd;
        }
    }
    return OpenByWalking(path, flags, mode);
}

namespace {

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

FileIdentity IdentityFromStat(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modified_ns = Nanoseconds(info.st_mtim);
    identity.changed_ns = Nanoseconds(info.st_ctim);
    return identity;
}

}  // namespace korvel::fs::posix
