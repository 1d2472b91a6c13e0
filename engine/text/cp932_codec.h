// Conversion between Shift_JIS (CP932) texts and Unicode in UTF-8.
//
// Names from the file system, the folder box and the terminal are Unicode; the
// engine's texts are CP932. A character becomes CP932 bytes only where those
// bytes convert back to the same character; any other character becomes the
// decimal reference "&#N;", so a text is always valid Shift_JIS and loses
// nothing. Conversion back expands a reference only where this rule could have
// written it: N decimal without leading zeros, naming a character that has no
// round-trip CP932 form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/sjis_text.h"

namespace korvel::cp932 {

// The CP932 text of valid UTF-8 `utf8`, by the rule above; nullopt when `utf8`
// is not valid UTF-8.
std::optional<Text> FromUtf8(std::string_view utf8);

// FromUtf8 for text known to be valid UTF-8, such as the program's literals.
Text FromUtf8Literal(std::string_view utf8);

// The text of one name read from the file system: FromUtf8 where the name is
// valid UTF-8, else FromLegacyBytes.
Text FromNativeName(std::string_view name);

// Whether every character of `bytes` is one that CP932 has (a lead byte at
// the end is none).
bool IsShiftJis(std::string_view bytes);

// The text of bytes that are not UTF-8, as old archives unpack names: the
// bytes themselves where they are valid Shift_JIS (every character one that
// CP932 has); else, read as CP949 (Korean archives) where valid there, else as
// GBK where valid there, each converted by the rule of FromUtf8 (Hangul as
// "&#N;"). Bytes valid in none of them are read in whichever of the three
// leaves the fewest bytes that form no character (Shift_JIS first, then
// CP949), and each such byte becomes "&#65533;". The text is always valid
// Shift_JIS.
Text FromLegacyBytes(std::string_view bytes);

// The UTF-8 form that FromUtf8 would turn into exactly `text`; nullopt when
// there is none (a byte sequence that is not a round-trip CP932 character).
std::optional<std::string> ToUtf8Exact(TextView text);

// Appends code point `ch` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// `text` for the screen or a terminal: every CP932 character decoded,
// references expanded as above, a byte that is no character shown as U+FFFD.
std::string ToUtf8ForDisplay(TextView text);

// Bytes `text` as they were written, for texts the program read as bytes (a
// Shift_JIS chart's values), where no reference stands for a character: every
// "&#N;" stays the characters it is made of, and a lead byte followed by a
// byte that cannot end a character is U+FFFD on its own, the byte after it
// read as itself (as browsers and iconv read it: "\x81\"" is U+FFFD and '"').
// Otherwise as ToUtf8ForDisplay.
std::string ToUtf8Literally(TextView text);

}  // namespace korvel::cp932
