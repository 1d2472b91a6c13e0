// Pieces the Windows side of the file-system layer shares: handles, the form
// of a path the Win32 calls take, and UTF-16 from and to texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "sjis_text.h"

namespace korvel::win32 {

// Owns a file handle; closes it when destroyed.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    // True unless empty or INVALID_HANDLE_VALUE.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Gives up ownership and returns the handle.
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    // Closes the handle held, if any, and takes `handle`.
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// `path` as the Win32 calls take it at any length: a path too long for the
// plain form becomes absolute and gets the "\\?\" prefix ("\\?\UNC\" for a
// share); a shorter one is passed as it is.
std::wstring ApiPath(const std::wstring& path);

// Opens `path` (a file or a folder, links followed) only to look at it; the
// error is GetLastError's when the handle is invalid.
UniqueHandle OpenToLookAt(const std::wstring& path);

// UTF-16 `text` in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
// UTF-8 `text` in UTF-16; an invalid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

// The CP932 text of UTF-16 `name`, character by character: a character with
// a round-trip CP932 form becomes those bytes, any other "&#N;" (an unpaired
// surrogate too).
Text TextFromWide(std::wstring_view name);

// Text `text` decoded by code page 932 as it stands: references stay literal.
std::wstring WideFromTextLiterally(TextView text);

}  // namespace korvel::win32
