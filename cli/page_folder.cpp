#include "page_folder.h"

#include "fs/file_error.h"

namespace korvel::cli {

namespace {

// The folder part of `page`, where the save puts its temporary file.
fs::NativeString FolderOf(const fs::NativeString& page) {
#ifdef _WIN32
    const std::size_t separator = page.find_last_of(L"\\/");
    if (separator == fs::NativeString::npos) {
        const std::size_t colon = page.find(L':');  // "X:name", on drive X's working folder
        return colon == fs::NativeString::npos ? L"." : page.substr(0, colon + 1) + L".";
    }
    fs::NativeString folder = page.substr(0, separator);
    if (folder.empty() || folder.back() == L':') {
        folder += fs::kNativeSeparator;  // a root
    }
    return folder;
#else
    const std::size_t separator = page.rfind(fs::kNativeSeparator);
    if (separator == fs::NativeString::npos) {
        return ".";
    }
    return separator == 0 ? "/" : page.substr(0, separator);
#endif
}

// Throws a FileError naming `named` when `folder` does not exist or is not
// a folder.
void CheckFolder(const fs::NativeString& folder, const fs::NativeString& named) {
    fs::FolderTrail trail;
    const fs::FolderTrail::Entered entered = trail.EnterFirst(folder);
    switch (entered.step) {
        case fs::FolderTrail::Step::kMissing:
            throw FileError(FileError::Cause::kFileNotFound, fs::PathToText(named), entered.error);
        case fs::FolderTrail::Step::kNotAFolder:
            throw FileError(FileError::Cause::kBadPath, fs::PathToText(named), entered.error);
        default:
            // A folder that cannot be listed may still take a new file.
            return;
    }
}

}  // namespace

void CheckPageFolder(const fs::NativeString& page) {
    CheckFolder(FolderOf(page), page);
}

void CheckTableFolder(const fs::NativeString& folder) {
    CheckFolder(folder, folder);
}

}  // namespace korvel::cli
