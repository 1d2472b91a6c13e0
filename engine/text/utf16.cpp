/*
 * Converts between UTF-16 and two byte encodings, UTF-8 and code page 932. Both directions out of
 * UTF-16 walk the text code point by code point and build UTF-8, but treat a lone surrogate
 * differently: one replaces it, the other spells it as a numeric reference. The directions into
 * UTF-16 leave decoding to MultiByteToWideChar, called once for the length and again to fill a
 * string of that size.
 */
#include "text/utf16.h"

#include <windows.h>

#include <cstdint>

#include "text/cp932_codec.h"

namespace korvel::win32 {

namespace {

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
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
    // MultiByteToWideChar treats a size of 0 as an error, so empty text never reaches it.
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
    // ASCII units have the same value as single bytes, so narrowing them one by one loses nothing
    // and the codec can be skipped.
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
            // The run collected so far goes out before the reference, which keeps the characters
            // in order; a lone D800 then adds "&#55296;".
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
