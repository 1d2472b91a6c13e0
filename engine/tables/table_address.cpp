/*
 * Decides whether a source is a web address or a local path, and resolves references found in one
 * file against that file's place. ResolveTableReference picks the route: a web base goes through
 * ResolveUriReference, while a local base is handled as plain path text. The URI route splits both
 * strings, chooses each component from one or the other, and joins the result again. The functions
 * share no state and do no input or output, so a result says nothing about whether the file
 * exists.
 */
#include "tables/table_address.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace korvel {

namespace {

// Compares ASCII letters byte by byte; the casts matter because std::tolower is undefined for a
// negative char.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The length of the scheme `text` begins with (before its ':'), 0 for none.
std::size_t SchemeLength(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return 0;
    }
    // The scan stops at the first character a scheme cannot hold, so "a/b:c" gives 0 at the slash
    // and its later colon is not taken for a scheme's end.
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch == ':') {
            return i;
        }
        if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.') {
            return 0;
        }
    }
    return 0;
}

// A URI reference split as the regular expression of RFC 3986 appendix B
// splits it; a component that is absent is nothing, not empty.
struct UriParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

UriParts Split(std::string_view text) {
    UriParts parts;
    if (const std::size_t scheme = SchemeLength(text); scheme > 0) {
        parts.scheme = std::string(text.substr(0, scheme));
        text.remove_prefix(scheme + 1);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const std::size_t slash = text.find('/');
        parts.authority = std::string(text.substr(0, slash));
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = std::string(text);
    return parts;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    // Each pass shortens the input or ends the loop. For "/a/b/../c" the output grows to "/a/b",
    // falls back to "/a" at "/../", and ends as "/a/c".
    while (!input.empty()) {
        if (input.substr(0, 3) == "../") {
            input.remove_prefix(3);
        } else if (input.substr(0, 2) == "./" || input.substr(0, 3) == "/./") {
            // Two characters go in both cases, so "/./b" keeps the slash that starts its next
            // segment and becomes "/b".
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.substr(0, 4) == "/../" || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            // Takes the last segment off together with its slash; with no slash left the output is
            // emptied, so extra ".." segments cannot climb above the root.
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The search starts at 1 so that a leading slash is moved along with its segment, not
            // as an empty one.
            const std::size_t end = input.find('/', 1);
            const std::size_t length = end == std::string_view::npos ? input.size() : end;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// RFC 3986 section 5.2.3.
std::string Merge(const UriParts& base, const std::string& reference_path) {
    if (base.authority && base.path.empty()) {
        return "/" + reference_path;
    }
    const std::size_t slash = base.path.rfind('/');
    if (slash == std::string::npos) {
        return reference_path;
    }
    // Replaces what follows the last slash: "/t/index.html" with "data.json" gives "/t/data.json".
    return base.path.substr(0, slash + 1) + reference_path;
}

// RFC 3986 section 5.3.
std::string Recompose(const UriParts& parts) {
    // Tests for presence, not for emptiness, so an empty query keeps its "?" and "a?" comes back
    // unchanged.
    std::string text;
    if (parts.scheme) {
        text += *parts.scheme + ":";
    }
    if (parts.authority) {
        text += "//" + *parts.authority;
    }
    text += parts.path;
    if (parts.query) {
        text += "?" + *parts.query;
    }
    if (parts.fragment) {
        text += "#" + *parts.fragment;
    }
    return text;
}

// Accepts both slash styles on each platform; "C:x" without a slash after the colon does not count
// as absolute.
bool IsAbsoluteLocalPath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        return true;
    }
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

}  // namespace

bool IsWebAddress(const std::string& source) {
    const std::size_t scheme = SchemeLength(source);
    const std::string_view name = std::string_view(source).substr(0, scheme);
    return scheme > 0 && (EqualsIgnoringCase(name, "http") || EqualsIgnoringCase(name, "https"));
}

bool HasScheme(const std::string& source) {
    // A one-letter scheme is taken for a drive, so "C:\x" has length 1 and gives false.
    return SchemeLength(source) > 1;
}

std::string ResolveUriReference(const std::string& base, const std::string& reference) {
    const UriParts r = Split(reference);
    const UriParts b = Split(base);
    UriParts t;
    if (r.scheme) {
        t = r;
        t.path = RemoveDotSegments(r.path);
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(b, r.path));
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    // The fragment comes from the reference alone; the base's is dropped in every branch.
    t.fragment = r.fragment;
    return Recompose(t);
}

std::string ResolveTableReference(const std::string& base, const std::string& reference) {
    if (IsWebAddress(base)) {
        return ResolveUriReference(base, reference);
    }
    if (HasScheme(reference) || IsAbsoluteLocalPath(reference)) {
        return reference;
    }
    const std::string path = reference.substr(0, reference.find_first_of("?#"));
#ifdef _WIN32
    // A backslash separates folders on Windows, but is an ordinary file name character elsewhere.
    const std::size_t slash = base.find_last_of("/\\");
#else
    const std::size_t slash = base.rfind('/');
#endif
    // A base without a slash names a file in the current folder, so the path stands alone. Dot
    // segments stay in for the file system to follow.
    return slash == std::string::npos ? path : base.substr(0, slash + 1) + path;
}

}  // namespace korvel
