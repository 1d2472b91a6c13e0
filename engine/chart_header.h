// The header reader: the genre, title, play level and artist of one chart.
//
// A line sets a field when, after its leading whitespace, it begins with the
// field's key ("#GENRE", "#TITLE", "#PLAYLEVEL", "#ARTIST"; letter case
// ignored) and, trimmed on the right, holds a blank: the value is what follows
// the first blank, trimmed on the left, with every byte "<" and ">" written as
// "&lt;" and "&gt;". The last such line of a key wins.
//
// A chart that begins with the UTF-8 byte-order mark, or is valid UTF-8 as a
// whole and holds a multi-byte sequence, is read as UTF-8: each line becomes
// CP932 text (cp932::FromUtf8) before the rules above see it. Every other
// chart is Shift_JIS and read as its bytes.
#pragma once

#include <array>

#include "file_system.h"
#include "sjis_text.h"

namespace korvel {

struct ChartHeader {
    enum Field { kGenre, kTitle, kPlayLevel, kArtist, kFieldCount };
    // The key of each field.
    static constexpr std::array<TextView, kFieldCount> kKeys = {"#GENRE", "#TITLE", "#PLAYLEVEL",
                                                                "#ARTIST"};

    std::array<Text, kFieldCount> values;
    std::array<bool, kFieldCount> found{};
};

// Reads the header of the chart `source` gives, once, holding no line that
// cannot set a field longer than a chunk. Throws FileError when `source` does.
ChartHeader ReadChartHeader(fs::ByteSource& source);

// Every byte 0x3C and 0x3E of `value` as "&lt;" and "&gt;", wherever it
// stands: neither is ever the second byte of a Shift_JIS character, and a
// browser takes "\x81<" for a broken character followed by a real "<".
Text EscapeTags(TextView value);

}  // namespace korvel
