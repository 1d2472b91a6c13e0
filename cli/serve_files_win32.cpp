#include "serve_files.h"

#include <windows.h>

#include <optional>

#include "fs/file_error.h"
#include "text/utf16.h"

namespace korvel::cli {

namespace {

// Owns a file handle; closes it when destroyed.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (valid()) {
            ::CloseHandle(m_handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Opens the file or folder `path` with `access`, every link and junction on
// the way followed; the error is GetLastError's when the handle is invalid.
Handle Open(const std::wstring& path, DWORD access) {
    return Handle(::CreateFileW(path.c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The final path of the file `handle` holds ("\\?\C:\..."), whatever link or
// junction led to it; nothing when the system cannot tell.
std::optional<std::wstring> FinalPath(const Handle& handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(handle.get(), path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// Whether `handle` holds a regular file on a disk (no folder, no device or
// pipe).
bool IsRegularFile(const Handle& handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(handle.get()) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(handle.get(), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The whole of the file `handle` holds; nothing when it cannot be read.
std::optional<std::string> ReadWhole(const Handle& handle) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, got);
    }
}

}  // namespace

ServedFolder::ServedFolder(const fs::NativeString& folder) {
    const Handle handle = Open(folder, FILE_READ_ATTRIBUTES);
    if (!handle.valid()) {
        throw FileError::FromOsError(static_cast<int>(::GetLastError()), fs::PathToText(folder));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) {
        throw FileError::FromOsError(static_cast<int>(::GetLastError()), fs::PathToText(folder));
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw FileError(FileError::Cause::kBadPath, fs::PathToText(folder), ERROR_DIRECTORY);
    }
    std::optional<std::wstring> final_path = FinalPath(handle);
    if (!final_path) {
        throw FileError::FromOsError(static_cast<int>(::GetLastError()), fs::PathToText(folder));
    }
    if (!final_path->empty() && final_path->back() == L'\\') {
        final_path->pop_back();  // a drive's root
    }
    m_root = std::move(*final_path);
}

ServedFile ServedFolder::Find(std::string_view target) const {
    ServedFile file;
    const std::optional<std::string> relative = TargetPath(target);
    if (!relative) {
        file.outcome = ServedFile::Outcome::kRefused;
        return file;
    }
    std::wstring path = m_root + L'\\';
    for (const wchar_t c : win32::WideFromUtf8(*relative)) {
        path += c == L'/' ? L'\\' : c;
    }
    // The root's final path has the "\\?\" prefix, so the name is taken as it
    // stands: no device names, no trailing dots or spaces dropped.
    const Handle handle = Open(path, GENERIC_READ);
    if (!handle.valid()) {
        return file;
    }
    const std::optional<std::wstring> final_path = FinalPath(handle);
    if (!final_path) {
        return file;
    }
    // A link or junction may lead anywhere; only what lies inside the folder
    // is served.
    if (final_path->size() <= m_root.size() + 1 ||
        final_path->compare(0, m_root.size(), m_root) != 0 ||
        (*final_path)[m_root.size()] != L'\\') {
        file.outcome = ServedFile::Outcome::kRefused;
        return file;
    }
    if (!IsRegularFile(handle)) {
        return file;
    }
    std::optional<std::string> bytes = ReadWhole(handle);
    if (!bytes) {
        return file;
    }
    file.outcome = ServedFile::Outcome::kFound;
    file.bytes = std::move(*bytes);
    file.content_type = ContentTypeOf(win32::Utf8FromWide(*final_path));
    return file;
}

}  // namespace korvel::cli
