// What korvel-list --serve hands out: a request's target resolved to a
// regular file inside the served folder and nowhere else, and the type it is
// sent as.
#pragma once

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
    // backslash, an encoded "/", "\" or NUL (%2F, %5C, %00) or a broken
    // escape, and a path whose links lead out of the folder.
    ServedFile Find(std::string_view target) const;

private:
    std::string m_root;  // the real path, without a final "/"
};

// The Content-Type of a file named `name`: JSON as UTF-8, HTML as the
// Shift_JIS the pages are written in.
std::string ContentTypeOf(std::string_view name);

}  // namespace korvel::cli
