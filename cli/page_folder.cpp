#include "page_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include <cerrno>
#endif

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

bool IsSeparator(fs::NativeChar c) {
#ifdef _WIN32
    return c == L'\\' || c == L'/';
#else
    return c == fs::kNativeSeparator;
#endif
}

// Makes folder `folder`; throws a FileError naming it when that fails for
// any reason but the folder being there already.
void MakeFolder(const fs::NativeString& folder) {
#ifdef _WIN32
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw FileError::FromOsError(static_cast<int>(::GetLastError()), fs::PathToText(folder));
    }
#else
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        throw FileError::FromOsError(errno, fs::PathToText(folder));
    }
#endif
}

void CheckFolder(const fs::NativeString& folder, const fs::NativeString& named);

// A missing table folder is made where its own folder exists, so a first
// table needs no folder made by hand; a deeper path is more likely a typing
// slip than a wish for a tree of new folders.
void MakeTableFolder(const fs::NativeString& folder) {
    fs::NativeString trimmed = folder;
    while (trimmed.size() > 1 && IsSeparator(trimmed.back())) {
        trimmed.pop_back();
    }
    CheckFolder(FolderOf(trimmed), folder);
    MakeFolder(trimmed);
    // What stood there already (a dangling link) is judged as any folder.
    CheckFolder(trimmed, folder);
}

// Throws a FileError naming `named` when `folder` does not exist or is not
// a folder; a missing table folder (`make`) is made instead.
void CheckFolder(const fs::NativeString& folder, const fs::NativeString& named, bool make) {
    fs::FolderTrail trail;
    const fs::FolderTrail::Entered entered = trail.EnterFirst(folder);
    switch (entered.step) {
        case fs::FolderTrail::Step::kMissing:
            if (make) {
                MakeTableFolder(folder);
                return;
            }
            throw FileError(FileError::Cause::kFileNotFound, fs::PathToText(named), entered.error);
        case fs::FolderTrail::Step::kNotAFolder:
            throw FileError(FileError::Cause::kBadPath, fs::PathToText(named), entered.error);
        default:
            // A folder that cannot be listed may still take a new file.
            return;
    }
}

void CheckFolder(const fs::NativeString& folder, const fs::NativeString& named) {
    CheckFolder(folder, named, false);
}

}  // namespace

void CheckPageFolder(const fs::NativeString& page) {
    CheckFolder(FolderOf(page), page);
}

void CheckTableFolder(const fs::NativeString& folder) {
    CheckFolder(folder, folder, true);
}

}  // namespace korvel::cli
