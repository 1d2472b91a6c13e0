#include "fs/win32/win32_path.h"

namespace korvel::win32 {

namespace {

// The plain form works below MAX_PATH; a folder path must leave room for a
// 8.3 name after it, hence the margin.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

}  // namespace

void UniqueHandle::Reset(HANDLE handle) {
    if (valid()) {
        ::CloseHandle(m_handle);
    }
    m_handle = handle;
}

std::wstring ApiPath(const std::wstring& path) {
    if (path.size() < kPlainPathLimit || path.compare(0, 4, L"\\\\?\\") == 0) {
        return path;
    }
    // The prefix turns off the system's own normalizing, so the path is made
    // absolute and tidy ("/" as "\", no "." or "..") first.
    std::wstring full(path.size() + 16, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

UniqueHandle OpenToLookAt(const std::wstring& path) {
    // No access asked for: enough for the attributes and the identity, and
    // allowed on files that others hold open without sharing.
    return UniqueHandle(::CreateFileW(ApiPath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace korvel::win32
