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
// look like: TextLineReader::IsUtf8), is read as UTF-8: each part of a line
// that is no UTF-8 (only a chart with the mark can hold one) becomes U+FFFD.
// A chart whose bytes are Korean (text/korean_check.h) is read as CP949, each
// line converted into UTF-8. Either way the values are held in UTF-8, so that
// a "&#9829;" the author typed stays those seven characters; they are found,
// trimmed and cut exactly as in their CP932 text (cp932::FromUtf8, which the
// page writes). Every other chart is Shift_JIS and its values are its bytes.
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
// 3: the values of UTF-8 and CP949 charts are held in UTF-8.
inline constexpr std::uint32_t kHeaderRulesGeneration = 3;

// The longest header value kept, in bytes of its CP932 text.
inline constexpr std::size_t kLongestValue = 4096;
// The most bytes a value so cut is held in: a character of two CP932 bytes
// may take three in UTF-8.
inline constexpr std::size_t kLongestHeldValue = kLongestValue * 3 / 2;

struct ChartHeader {
    enum Field { kGenre, kTitle, kPlayLevel, kArtist, kFieldCount };
    // The key of each field.
    static constexpr std::array<TextView, kFieldCount> kKeys = {"#GENRE", "#TITLE", "#PLAYLEVEL",
                                                                "#ARTIST"};

    // What the chart is written in.
    enum class Encoding { kShiftJis, kUtf8, kCp949 };

    // Empty where not found. The bytes as written in a Shift_JIS chart,
    // UTF-8 in the others (see ValueText for the CP932 text).
    std::array<Text, kFieldCount> values;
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

// The CP932 text of field `field` of `header` (found), as the page writes
// it: a Shift_JIS chart's bytes, the others' UTF-8 values converted by
// cp932::FromUtf8 ("&#N;" for what CP932 lacks).
Text ValueText(const ChartHeader& header, std::size_t field);

// The name of `encoding` as the outputs write it: "Shift_JIS", "UTF-8",
// "CP949".
TextView EncodingName(ChartHeader::Encoding encoding);

// The keys `header` lacks, in field order (views of ChartHeader::kKeys).
std::vector<TextView> MissingKeys(const ChartHeader& header);

}  // namespace korvel
