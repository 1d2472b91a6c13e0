#include "serve_files.h"

#include <optional>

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
// segment is "." or "..", or a byte is a backslash, a colon or NUL. A colon
// names a file's stream or a drive on Windows, so no name of a folder served
// from either system holds one.
std::optional<std::string> RelativePath(const std::string& path) {
    if (path.empty() || path.front() != '/' ||
        path.find_first_of(std::string_view("\\:\0", 3)) != std::string::npos) {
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

}  // namespace

std::optional<std::string> TargetPath(std::string_view target) {
    const std::optional<std::string> path = DecodedPath(target);
    return path ? RelativePath(*path) : std::nullopt;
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
