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

constexpr std::string_view kIndexName = "index.html";

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWith(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (LowerAscii(text[text.size() - end.size() + i]) != end[i]) {
            return false;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of `target` with its escapes decoded; nothing for a broken
// escape or one that stands for a separator or NUL, which no name here holds
// and which would only smuggle a way out past the segment check.
std::optional<std::string> DecodedPath(std::string_view target) {
    target = target.substr(0, target.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            path += target[i];
            continue;
        }
        if (i + 2 >= target.size()) {
            return std::nullopt;
        }
        const int high = HexValue(target[i + 1]);
        const int low = HexValue(target[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const char c = static_cast<char>(high * 16 + low);
        if (c == '/' || c == '\\' || c == '\0') {
            return std::nullopt;
        }
        path += c;
        i += 2;
    }
    return path;
}

// `path` relative to the served folder: its segments joined by "/", empty
// ones dropped, "index.html" added to a folder's path; nothing when a
// segment is "." or "..", or a byte is a backslash or NUL.
std::optional<std::string> RelativePath(const std::string& path) {
    if (path.empty() || path.front() != '/' ||
        path.find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
        return std::nullopt;
    }
    std::string relative;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "." || segment == "..") {
            return std::nullopt;
        }
        if (!segment.empty()) {
            relative += relative.empty() ? "" : "/";
            relative += segment;
        }
        start = end + 1;
    }
    if (path.back() == '/') {
        relative += relative.empty() ? "" : "/";
        relative += kIndexName;
    }
    return relative;
}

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
    m_root = *real == "/" ? std::string() : std::move(*real);
}

ServedFile ServedFolder::Find(std::string_view target) const {
    ServedFile file;
    const std::optional<std::string> path = DecodedPath(target);
    const std::optional<std::string> relative = path ? RelativePath(*path) : std::nullopt;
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

std::string ContentTypeOf(std::string_view name) {
    static const struct {
        std::string_view end;
        std::string_view type;
    } kTypes[] = {
        {".json", "application/json; charset=utf-8"},
        {".html", "text/html; charset=Shift_JIS"},
        {".htm", "text/html; charset=Shift_JIS"},
        {".csv", "text/csv; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ico", "image/x-icon"},
    };
    for (const auto& known : kTypes) {
        if (EndsWith(name, known.end)) {
            return std::string(known.type);
        }
    }
    return "application/octet-stream";
}

}  // namespace korvel::cli
