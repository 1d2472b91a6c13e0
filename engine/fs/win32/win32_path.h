// Pieces the Windows side of the file-system layer shares: handles and the
// form of a path the Win32 calls take.
#pragma once

#include <windows.h>

#include <string>

namespace korvel::win32 {

// Owns a file handle; closes it when destroyed.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    // True unless empty or INVALID_HANDLE_VALUE.
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Gives up ownership and returns the handle.
    HANDLE Release() {
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    // Closes the handle held, if any, and takes `handle`.
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE);

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// `path` as the Win32 calls take it at any length: a path too long for the
// plain form becomes absolute and gets the "\\?\" prefix ("\\?\UNC\" for a
// share); a shorter one is passed as it is.
std::wstring ApiPath(const std::wstring& path);

// Opens `path` (a file or a folder, links followed) only to look at it; the
// error is GetLastError's when the handle is invalid.
UniqueHandle OpenToLookAt(const std::wstring& path);

}  // namespace korvel::win32
