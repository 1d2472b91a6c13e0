// Shift_JIS (code page 932) text: byte strings handled character by character.
//
// A byte in 0x81-0x9F or 0xE0-0xFC starts a two-byte character together with
// the byte after it; every other byte is a one-byte character. A lead byte that
// is the last byte of a text is taken as a one-byte character, so no operation
// reads past the end. All positions and lengths are in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// A Shift_JIS byte string. Every text of the program (paths, header values,
// the page, status texts) is one of these.
using Text = std::string;
using TextView = std::string_view;

// Byte position in a text, or kNotFound.
using Pos = std::ptrdiff_t;
inline constexpr Pos kNotFound = -1;

// The line break of every line the program writes.
inline constexpr TextView kCrLf = "\r\n";

// Appends `line` and CR LF to `out`.
inline void AppendLine(Text& out, TextView line) {
    out.append(line);
    out.append(kCrLf);
}

// True for 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True for the one-byte whitespace characters 0x09-0x0D and 0x20.
constexpr bool IsBlankByte(unsigned char byte) {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

// Length in bytes (1 or 2) of the character that starts at `pos` of `text`.
std::size_t CharLength(TextView text, std::size_t pos);

// Position of the first one-byte character `c` at a character start, or kNotFound.
Pos FindChar(TextView text, char c);
// Position of the last one-byte character `c` at a character start, or kNotFound.
Pos FindLastChar(TextView text, char c);
// Position of the first occurrence of `needle` beginning at a character start,
// or kNotFound. An empty `needle` is found at 0.
Pos FindText(TextView text, TextView needle);

// The bytes from `from` to the end; `from` is clamped to 0..length.
Text Mid(TextView text, Pos from);

// `text` without its leading whitespace.
TextView TrimLeft(TextView text);
// `text` without its trailing whitespace; walks characters, so the second byte
// of a two-byte character is never taken for whitespace.
TextView TrimRight(TextView text);

// a-z and the full-width ａ-ｚ become A-Z and Ａ-Ｚ; every other byte is kept.
Text ToUpper(TextView text);
// A-Z and the full-width Ａ-Ｚ become a-z and ａ-ｚ; every other byte is kept.
Text ToLower(TextView text);
// Upper-cases `text` in place, as ToUpper does.
void MakeUpper(Text& text);

// The first `n` bytes of `a` and `b` are equal; a text shorter than `n` bytes
// matches only where the other text ends at the same place.
bool StartsWith(TextView a, TextView b, std::size_t n);

// Skips leading whitespace, takes one optional sign and the decimal digits up
// to the first non-digit; a text without digits gives 0. A value beyond the
// signed 32-bit range is clamped to it.
std::int32_t ParseInt(TextView text);
// Decimal digits with a leading "-" for negative values.
Text FormatInt(std::int64_t value);

}  // namespace korvel
