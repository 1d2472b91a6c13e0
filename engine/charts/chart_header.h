// The header reader: the genre, title, play level and artist of one chart.
//
// A line sets a field when, after its leading whitespace, it begins with the
// field's key ("#GENRE", "#TITLE", "#PLAYLEVEL", "#ARTIST"; letter case
// ignored) and, trimmed on the right, holds a blank: the value is what follows
// the first blank, trimmed on the left, as it stands (the page writer escapes
// it). The last such line of a key wins. A value is cut to its first
// kLongestValue bytes (as CP932 text, at a character boundary, never inside
// a reference "&#N;"): a chart of one endless line must not take its size in
// memory, in every output and in the result cache.
//
// A chart that begins with the UTF-8 byte-order mark, or is valid UTF-8 as a
// whole and holds a multi-byte sequence (not only what half-width katakana
// look like: TextLineReader::IsUtf8), is read as UTF-8: each line becomes
// CP932 text (cp932::FromUtf8) before the rules above see it, each part of it
// that is no UTF-8 (only a chart with the mark can hold one) becoming U+FFFD,
// "&#65533;". A chart whose
// bytes are Korean (text/korean_check.h) is read as CP949, each line becoming
// CP932 text the same way (Hangul as "&#N;"). Every other chart is Shift_JIS
// and read as its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/byte_source.h"
#include "text/sjis_text.h"

namespace korvel {

// The generation of the header rules below: raised whenever a chart can be
// read into another header than before, so that headers kept from an earlier
// reading (the result cache) are not taken for today's.
inline constexpr std::uint32_t kHeaderRulesGeneration = 2;

// The longest header value kept, in bytes of its CP932 text.
inline constexpr std::size_t kLongestValue = 4096;

struct ChartHeader {
    enum Field { kGenre, kTitle, kPlayLevel, kArtist, kFieldCount };
    // The key of each field.
    static constexpr std::array<TextView, kFieldCount> kKeys = {"#GENRE", "#TITLE", "#PLAYLEVEL",
                                                                "#ARTIST"};

    // What the chart is written in.
    enum class Encoding { kShiftJis, kUtf8, kCp949 };

    std::array<Text, kFieldCount> values;  // empty where not found
    std::array<bool, kFieldCount> found{};
    // Where a value was longer than kLongestValue and is its first part only.
    std::array<bool, kFieldCount> cut{};
    Encoding encoding = Encoding::kShiftJis;
    // The chart was passed over unread: no regular file of a real file
    // system was found there (fs::InputFile::NoFile). Nothing is found.
    bool passed_over = false;
};

class ChartBodyReader;

// Reads the header of the chart `source` gives, once, holding no line that
// cannot set a field longer than a chunk. Throws FileError when `source` does.
ChartHeader ReadChartHeader(ByteSource& source);

// The same, feeding `body` (after its Start) every line that begins with
// "#" after its leading whitespace, each held up to 64 KiB (a longer one
// comes cut to that), for the caller to Finish with the header's encoding.
ChartHeader ReadChartHeader(ByteSource& source, ChartBodyReader& body);

// The CP932 text of `raw`, a part of a line of a chart written in
// `encoding`, converted as the header's values are, trimmed on the right and
// cut as they are (kLongestValue).
Text ChartText(TextView raw, ChartHeader::Encoding encoding);

// The name of `encoding` as the outputs write it: "Shift_JIS", "UTF-8",
// "CP949".
TextView EncodingName(ChartHeader::Encoding encoding);

// The keys `header` lacks, in field order (views of ChartHeader::kKeys).
std::vector<TextView> MissingKeys(const ChartHeader& header);

}  // namespace korvel
