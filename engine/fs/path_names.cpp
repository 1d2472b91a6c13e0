/*
 * Joins, splits and compares paths purely as strings: the system is not asked, so nothing named
 * need exist. JoinPath builds on AppendName and FolderOf on SplitPath, which keeps the handling of
 * roots in one place.
 */
#include "fs/path_names.h"

#include <utility>

namespace korvel::fs {

void AppendName(NativeString& path, const NativeString& name) {
    if (path.empty() || path.back() != kNativeSeparator) {
        path += kNativeSeparator;
    }
    path += name;
}

NativeString JoinPath(NativeString folder, const NativeString& name) {
    AppendName(folder, name);
    return folder;
}

void AppendTextName(Text& path, TextView name) {
    if (path.empty() || FindLastChar(path, kSeparator) != static_cast<Pos>(path.size()) - 1) {
        path += kSeparator;
    }
    path += name;
}

FolderAndName SplitPath(const NativeString& path) {
#ifdef _WIN32
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == NativeString::npos) {
        const std::size_t colon = path.find(L':');
        if (colon != NativeString::npos) {
            // The "." keeps the folder relative to the drive: AppendName would turn a bare "C:"
            // into "C:\name", a file in the root.
            return {path.substr(0, colon + 1) + L".", path.substr(colon + 1)};
        }
        return {L".", path};
    }
    NativeString folder = path.substr(0, separator);
    // Cutting "C:\a" leaves "C:" and "\a" leaves nothing, so the root gets its separator back.
    if (folder.empty() || folder.back() == L':') {
        folder += kNativeSeparator;
    }
    return {std::move(folder), path.substr(separator + 1)};
#else
    const std::size_t separator = path.rfind(kNativeSeparator);
    if (separator == NativeString::npos) {
        return {".", path};
    }
    return {separator == 0 ? NativeString("/") : path.substr(0, separator),
            path.substr(separator + 1)};
#endif
}

NativeString FolderOf(const NativeString& path) {
    return SplitPath(path).folder;
}

bool IsWithin(const NativeString& path, const NativeString& folder) {
    // A matching prefix is not enough: "/ab" starts with "/a", but its next character is "b", no
    // separator, so it lies outside.
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    // "/" and "C:\" end in the separator already.
    return path.size() == folder.size() || folder.back() == kNativeSeparator ||
           path[folder.size()] == kNativeSeparator;
}

}  // namespace korvel::fs
