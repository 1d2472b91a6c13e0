#include "win32_path.h"

#include "cp932_codec.h"

namespace korvel::win32 {

namespace {

// The plain form works below MAX_PATH; a folder path must leave room for a
// 8.3 name after it, hence the margin.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point at `pos` of `text`, advancing `pos`; an unpaired surrogate
// is returned as itself.
char32_t NextCodePoint(std::wstring_view text, std::size_t& pos) {
    const wchar_t unit = text[pos++];
    if (IsHighSurrogate(unit) && pos < text.size() && IsLowSurrogate(text[pos])) {
        const wchar_t low = text[pos++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    return unit;
}

bool IsSurrogate(char32_t ch) {
    return ch >= 0xD800 && ch <= 0xDFFF;
}

bool IsAscii(std::wstring_view text) {
    for (const wchar_t unit : text) {
        if (unit >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

void UniqueHandle::Reset(HANDLE handle) {
    if (valid()) {
        ::CloseHandle(handle_);
    }
    handle_ = handle;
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

std::string Utf8FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t ch = NextCodePoint(text, pos);
        cp932::AppendUtf8(out, IsSurrogate(ch) ? kReplacement : ch);
    }
    return out;
}

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring out;
    if (text.empty()) {
        return out;
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    out.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

Text TextFromWide(std::wstring_view name) {
    if (IsAscii(name)) {
        return Text(name.begin(), name.end());
    }
    // Runs of valid characters go through the codec; an unpaired surrogate,
    // which UTF-8 cannot carry, is written as a reference on its own.
    Text text;
    std::string run;
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t ch = NextCodePoint(name, pos);
        if (IsSurrogate(ch)) {
            text += cp932::FromUtf8Literal(run);
            run.clear();
            text += "&#" + std::to_string(static_cast<std::uint32_t>(ch)) + ";";
        } else {
            cp932::AppendUtf8(run, ch);
        }
    }
    text += cp932::FromUtf8Literal(run);
    return text;
}

std::wstring WideFromTextLiterally(TextView text) {
    std::wstring out;
    if (text.empty()) {
        return out;
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(932, 0, text.data(), size, nullptr, 0);
    out.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(932, 0, text.data(), size, out.data(), length);
    return out;
}

}  // namespace korvel::win32
