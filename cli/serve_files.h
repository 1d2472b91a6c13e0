// What korvel-list --serve hands out: a request's target resolved to a
// regular file inside the served folder and nowhere else, and the type it is
// sent as.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fs/file_system.h"

namespace korvel::cli {

struct ServedFile {
    enum class Outcome {
        kFound,     // `bytes` hold the file, `content_type` its type
        kNotFound,  // nothing there, or a folder (never listed)
        kRefused,   // a way out of the folder, or a target no file has
    };
    Outcome outcome = Outcome::kNotFound;
    std::string bytes;
    std::string content_type;
};

// The folder being served, taken by its real path once: a target is resolved
// below that path, so moving the folder's own link later changes nothing.
class ServedFolder {
public:
    // Throws a FileError naming `folder` when it does not exist or is not a
    // folder.
    explicit ServedFolder(const fs::NativeString& folder);

    // The file of request target `target` (as the request line has it,
    // escapes and query included). A target ending in "/" names the
    // index.html of that folder. Refused: any "." or ".." segment, a
    // backslash or colon, an encoded "/", "\" or NUL (%2F, %5C, %00) or a broken
    // escape, and a path whose links lead out of the folder.
    ServedFile Find(std::string_view target) const;

private:
    // The real (on Windows the final) path, without a final separator.
    fs::NativeString m_root;
};

// The path request target `target` names, relative to the served folder:
// its escapes decoded, its query and fragment dropped, its segments joined by
// "/", empty ones dropped, "index.html" added to a folder's path. Nothing
// for the targets Find refuses before looking at the disk.
std::optional<std::string> TargetPath(std::string_view target);

// The Content-Type of a file named `name`: JSON as UTF-8, HTML as the
// Shift_JIS the pages are written in.
std::string ContentTypeOf(std::string_view name);

}  // namespace korvel::cli
