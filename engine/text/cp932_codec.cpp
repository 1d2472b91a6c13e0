/*
 * Converts between UTF-8 and CP932 text through the two tables behind GetTables, and picks a code
 * page for bytes of unknown encoding. On the way in, FromUtf8 takes code points from NextUtf8 and
 * writes a round-trip code or a reference for each non-ASCII one. On the way back, the three
 * ToUtf8 functions share Decode and differ in what they do with characters that have no round trip
 * and in whether references are expanded. FromLegacyBytes compares code pages by the number of
 * bytes that form no character.
 */
#include "text/cp932_codec.h"

#include <utility>

#include "text/code_page.h"
#include "text/cp932_tables.h"

namespace korvel::cp932 {

namespace {

using detail::Code;
using detail::GetTables;
using detail::kNoChar;
using detail::kNoCode;

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t ch) {
    return ch >= 0xD800 && ch <= 0xDFFF;
}

// The next character of UTF-8 `text` at `pos`, advancing `pos`; kNoChar for a
// malformed sequence (overlong forms and surrogates included).
char32_t NextUtf8(std::string_view text, std::size_t& pos) {
    // This first read is unchecked, so callers must pass a position inside the text.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t extra = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards only values past 10FFFF, so they
    // are refused as lead bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        ch = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        ch = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        ch = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return kNoChar;
    }
    for (; extra > 0; --extra) {
        if (pos >= text.size()) {
            return kNoChar;
        }
        const auto next = static_cast<unsigned char>(text[pos]);
        if ((next & 0xC0u) != 0x80u) {
            return kNoChar;
        }
        // Each continuation byte adds six bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
        ch = ch << 6 | (next & 0x3Fu);
        ++pos;
    }
    // The lead ranges alone let some bad forms through to here: E0 80 80 gives 0, below its
    // minimum of 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives 0x110000.
    if (ch < minimum || ch > kLastCodePoint || IsSurrogate(ch)) {
        return kNoChar;
    }
    return ch;
}

// The table has 0x10000 entries, so a code point above them, or kNoChar, must be turned away
// before it is used as an index.
Code RoundTripCode(char32_t ch) {
    return ch < 0x10000 ? GetTables().round_trip[ch] : kNoCode;
}

// The character a reference "&#N;" at `pos` of `text` stands for, with its
// length in `length`; kNoChar where FromUtf8 could not have written it there.
char32_t ReadReference(TextView text, std::size_t pos, std::size_t& length) {
    if (text.compare(pos, 2, "&#") != 0) {
        return kNoChar;
    }
    std::size_t end = pos + 2;
    char32_t ch = 0;
    // The bound on the length admits at most eight digits, so ch cannot overflow. A longer number
    // stops at a digit instead of ';' and is refused below.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - pos < 10) {
        ch = ch * 10 + static_cast<char32_t>(text[end] - '0');
        ++end;
    }
    const std::size_t digits = end - pos - 2;
    // The last test keeps references that FromUtf8 would not write: "&#12354;" names U+3042, which
    // has a CP932 code, so it stays as typed, while "&#44032;" names the Hangul U+AC00 and is
    // expanded.
    if (digits == 0 || end >= text.size() || text[end] != ';' || text[pos + 2] == '0' ||
        ch > kLastCodePoint || IsSurrogate(ch) || RoundTripCode(ch) != kNoCode) {
        return kNoChar;
    }
    length = end + 1 - pos;
    return ch;
}

// True for the bytes that can end a two-byte character: 0x40-0x7E, 0x80-0xFC.
bool IsTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// How Decode reads a text.
enum class Reading {
    kText,   // a text of the program: references expanded, characters as CharLength
    kBytes,  // bytes as written: references kept, and a lead byte followed by a
             // byte that cannot end a character stands alone, as every
             // Shift_JIS decoder (a browser, iconv) reads it
};

// Decodes CP932 `text`; a character that is not a round-trip one is passed to
// `other`, which returns false to stop.
template <typename Other>
bool Decode(TextView text, std::string& out, Other other, Reading reading = Reading::kText) {
    const auto& tables = GetTables();
    out.reserve(text.size() * 3 / 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte == '&' && reading == Reading::kText) {
            std::size_t length = 0;
            const char32_t ch = ReadReference(text, pos, length);
            if (ch != kNoChar) {
                AppendUtf8(out, ch);
                pos += length;
                continue;
            }
        }
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++pos;
            continue;
        }
        std::size_t length = CharLength(text, pos);
        if (length == 2 && reading == Reading::kBytes &&
            !IsTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
            length = 1;
        }
        // A pair becomes one number, 82 A0 giving 0x82A0. A lead byte on its own has no code and
        // goes to `other` as kNoChar.
        const Code code =
            length == 2 ? static_cast<Code>(byte << 8 | static_cast<unsigned char>(text[pos + 1]))
                        : static_cast<Code>(IsLeadByte(byte) ? kNoCode : byte);
        const char32_t ch = code == kNoCode ? kNoChar : tables.to_unicode[code];
        // Several codes may decode to one character, but only one of them is what the character
        // converts back to. The rest reach `other` with ch set, so a caller can tell them from
        // bytes that are no character at all.
        if (ch != kNoChar && RoundTripCode(ch) == code) {
            AppendUtf8(out, ch);
        } else if (!other(out, ch)) {
            return false;
        }
        pos += length;
    }
    return true;
}

// How many bytes of `bytes` form no CP932 character; with `text`, also the
// text that keeps the characters as they are and writes each such byte as
// "&#65533;".
std::size_t ShiftJisStrayBytes(std::string_view bytes, Text* text) {
    const auto& tables = GetTables();
    std::size_t stray = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        std::size_t length = 1;
        bool valid = byte < 0x80;
        if (!valid && IsLeadByte(byte)) {
            if (pos + 1 < bytes.size()) {
                const auto code =
                    static_cast<Code>(byte << 8 | static_cast<unsigned char>(bytes[pos + 1]));
                valid = tables.to_unicode[code] != kNoChar;
                // A lead byte that forms no pair costs only itself, and the next byte is read
                // afresh: 81 22 counts one stray byte and keeps the quotation mark.
                length = valid ? 2 : 1;
            }
        } else if (!valid) {
            valid = tables.to_unicode[byte] != kNoChar;
        }
        if (valid) {
            if (text != nullptr) {
                text->append(bytes.substr(pos, length));
            }
        } else {
            ++stray;
            if (text != nullptr) {
                *text += "&#65533;";
            }
        }
        pos += length;
    }
    return stray;
}

}  // namespace

// Does not check ch: a caller must replace kNoChar first, as it would fall into the four-byte
// branch and come out as malformed UTF-8.
void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | ch >> 6));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | ch >> 12));
        out.push_back(static_cast<char>(0x80 | (ch >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | ch >> 18));
        out.push_back(static_cast<char>(0x80 | (ch >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

std::optional<Text> FromUtf8(std::string_view utf8) {
    Text text;
    text.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t ch = NextUtf8(utf8, pos);
        if (ch == kNoChar) {
            return std::nullopt;
        }
        if (ch < 0x80) {
            text.push_back(static_cast<char>(ch));
            continue;
        }
        const Code code = RoundTripCode(ch);
        // Codes above 0xFF are two bytes, lead first, so U+3042 is written as 82 A0. U+AC00 has no
        // code and is written as "&#44032;".
        if (code == kNoCode) {
            text += "&#";
            text += std::to_string(static_cast<std::uint32_t>(ch));
            text += ';';
        } else if (code > 0xFF) {
            text.push_back(static_cast<char>(code >> 8));
            text.push_back(static_cast<char>(code & 0xFF));
        } else {
            text.push_back(static_cast<char>(code));
        }
    }
    return text;
}

Text FromUtf8Literal(std::string_view utf8) {
    // Malformed input is not reported here: its bytes are returned unchanged.
    return FromUtf8(utf8).value_or(Text(utf8));
}

Text FromNativeName(std::string_view name) {
    // UTF-8 has to be tried first, since its bytes may also pass as CP932: E3 81 82 E3 81 84, two
    // hiragana, splits into three valid CP932 pairs.
    if (std::optional<Text> text = FromUtf8(name)) {
        return std::move(*text);
    }
    return FromLegacyBytes(name);
}

bool IsShiftJis(std::string_view bytes) {
    return ShiftJisStrayBytes(bytes, nullptr) == 0;
}

Text FromLegacyBytes(std::string_view bytes) {
    const std::size_t sjis_stray = ShiftJisStrayBytes(bytes, nullptr);
    if (sjis_stray == 0) {
        return Text(bytes);
    }
    CodePageText korean = FromCodePage(CodePage::kCp949, bytes);
    // Many byte strings are valid in both CP949 and GBK, so the order of these two checks decides
    // that Korean wins.
    if (korean.stray_bytes == 0) {
        return std::move(korean.text);
    }
    CodePageText chinese = FromCodePage(CodePage::kGbk, bytes);
    if (chinese.stray_bytes == 0) {
        return std::move(chinese.text);
    }
    // Ties go to the earlier code page: stray counts of 2, 2 and 3 choose Shift_JIS, and 3, 2 and
    // 2 choose CP949.
    if (sjis_stray <= korean.stray_bytes && sjis_stray <= chinese.stray_bytes) {
        Text text;
        // The first pass only counted, so a second one builds the text.
        ShiftJisStrayBytes(bytes, &text);
        return text;
    }
    return korean.stray_bytes <= chinese.stray_bytes ? std::move(korean.text)
                                                     : std::move(chinese.text);
}

std::optional<std::string> ToUtf8Exact(TextView text) {
    std::string out;
    // The first character without a round trip stops Decode, and what `out` holds by then is
    // dropped.
    if (!Decode(text, out, [](std::string&, char32_t) { return false; })) {
        return std::nullopt;
    }
    return out;
}

std::string ToUtf8ForDisplay(TextView text) {
    std::string out;
    Decode(text, out, [](std::string& to, char32_t ch) {
        // A character that converts one way only is still shown as itself; just kNoChar turns into
        // U+FFFD.
        AppendUtf8(to, ch == kNoChar ? kReplacement : ch);
        return true;
    });
    return out;
}

std::string ToUtf8Literally(TextView text) {
    std::string out;
    Decode(
        text, out,
        [](std::string& to, char32_t ch) {
            AppendUtf8(to, ch == kNoChar ? kReplacement : ch);
            return true;
        },
        Reading::kBytes);
    return out;
}

}  // namespace korvel::cp932
