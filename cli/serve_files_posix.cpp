/*
 * Resolves a request's target to a real path under the served folder and loads that file into
 * memory, using POSIX calls. The constructor fixes the folder's link-free path in m_root, and Find
 * compares every resolved target against it. Links are followed before that comparison, and the
 * file is read only after it. Failures to resolve or read leave the outcome at its default,
 * kNotFound.
 */
#include "serve_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "fs/file_error.h"

namespace korvel::cli {

namespace {

// With a null buffer realpath allocates its result by malloc, so it must go back through free, not
// delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The real path of `path`, every link followed; nothing when there is none.
std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

// The whole of regular file `path`; nothing when it is no regular file or
// cannot be read.
std::optional<std::string> ReadRegularFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat below then turns it
    // down.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                bytes->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                // A failed read drops what was gathered, so no truncated file is returned.
                bytes.reset();
                break;
            }
        }
    }
    close(fd);
    return bytes;
}

}  // namespace

ServedFolder::ServedFolder(const fs::NativeString& folder) {
    std::optional<std::string> real = RealPath(folder);
    if (!real) {
        throw FileError::FromOsError(errno, fs::PathToText(folder));
    }
    struct stat status {};
    if (stat(real->c_str(), &status) != 0) {
        throw FileError::FromOsError(errno, fs::PathToText(folder));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw FileError(FileError::Cause::kBadPath, fs::PathToText(folder), ENOTDIR);
    }
    // An empty root makes Find build "/a" rather than "//a", and keeps a "/" at index
    // m_root.size().
    m_root = *real == "/" ? std::string() : std::move(*real);
}

ServedFile ServedFolder::Find(std::string_view target) const {
    ServedFile file;
    const std::optional<std::string> relative = TargetPath(target);
    if (!relative) {
        file.outcome = ServedFile::Outcome::kRefused;
        return file;
    }
    const std::optional<std::string> real = RealPath(m_root + "/" + *relative);
    if (!real) {
        return file;
    }
    // A link may lead anywhere; only what lies inside the folder is served.
    if (real->size() <= m_root.size() + 1 || real->compare(0, m_root.size(), m_root) != 0 ||
        (*real)[m_root.size()] != '/') {
        // With root "/srv/www" (8 characters), "/srv/www2/a" shares the prefix but has "2" at
        // index 8, so it is refused.
        file.outcome = ServedFile::Outcome::kRefused;
        return file;
    }
    std::optional<std::string> bytes = ReadRegularFile(*real);
    if (!bytes) {
        return file;
    }
    file.outcome = ServedFile::Outcome::kFound;
    file.bytes = std::move(*bytes);
    file.content_type = ContentTypeOf(*real);
    return file;
}

}  // namespace korvel::cli
