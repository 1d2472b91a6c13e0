// The Shift_JIS text primitives against plain reference forms, and the page
// pieces made from header values and juke names: every "<" and ">" of a table
// head or row must belong to the program's own tags.
//
// Input: byte 0 the one-byte character looked for, byte 1 the
// needle's length (low five bits), bytes 2-9 a count and an integer
// (little-endian); of the rest, the last bytes are the needle and the others
// the text. Every primitive works on copies held in blocks of exactly their
// size, so a read past the end is caught. For the page, the rest is split at
// LF into genre, title, play level, artist, juke name and a clear line.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "charts/chart_header.h"
#include "fuzz_support.h"
#include "list/clear_list.h"
#include "output/page_writer.h"
#include "text/line_reader.h"
#include "text/sjis_text.h"

namespace {

using korvel::Pos;
using korvel::Text;
using korvel::TextView;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

constexpr std::size_t kControlBytes = 10;

Pos RefFindLastChar(TextView text, char c) {
    Pos found = korvel::kNotFound;
    for (const std::size_t pos : korvel::fuzz::CharStarts(text)) {
        if (korvel::fuzz::RefCharLength(text, pos) == 1 && text[pos] == c) {
            found = static_cast<Pos>(pos);
        }
    }
    return found;
}

Pos RefFindText(TextView text, TextView needle) {
    if (needle.empty()) {
        return 0;
    }
    for (const std::size_t pos : korvel::fuzz::CharStarts(text)) {
        if (text.substr(pos, needle.size()) == needle) {
            return static_cast<Pos>(pos);
        }
    }
    return korvel::kNotFound;
}

std::int32_t RefParseInt(TextView text) {
    text = korvel::fuzz::RefTrimLeft(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Past 10^12 the value is clamped whatever digits follow.
    std::int64_t value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < 1000000000000) {
            value = value * 10 + (text[i] - '0');
        }
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::size_t Clamped(std::int64_t n, std::size_t length) {
    return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), length);
}

void CheckPrimitives(TextView text, TextView needle, char c, std::int64_t n) {
    const std::initializer_list<Shown> shown = {Shown{"text", text}, Shown{"needle", needle},
                                                Shown{"character", TextView(&c, 1)}};
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        Check(korvel::CharLength(text, pos) == korvel::fuzz::RefCharLength(text, pos), "CharLength",
              shown);
    }

    Check(korvel::FindChar(text, c) == korvel::fuzz::RefFindChar(text, c), "FindChar", shown);
    Check(korvel::FindLastChar(text, c) == RefFindLastChar(text, c), "FindLastChar", shown);
    Check(korvel::FindText(text, needle) == RefFindText(text, needle), "FindText", shown);

    Check(korvel::Mid(text, n) == text.substr(Clamped(n, text.size())), "Mid", shown);

    // The trims are views of the text itself: a suffix and a prefix.
    const TextView left = korvel::TrimLeft(text);
    Check(left.data() + left.size() == text.data() + text.size() &&
              left == korvel::fuzz::RefTrimLeft(text),
          "TrimLeft", shown);
    const TextView right = korvel::TrimRight(text);
    Check(right.data() == text.data() && right == korvel::fuzz::RefTrimRight(text), "TrimRight",
          shown);

    const Text upper = korvel::ToUpper(text);
    Check(upper == korvel::fuzz::RefUpper(text), "ToUpper", shown);
    Check(korvel::ToLower(text) == korvel::fuzz::RefLower(text), "ToLower", shown);
    Text made(text);
    korvel::MakeUpper(made);
    Check(made == upper, "MakeUpper", shown);

    const auto count = static_cast<std::size_t>(n & 0x3F);
    Check(korvel::StartsWith(text, needle, count) ==
              (text.substr(0, count) == needle.substr(0, count)),
          "StartsWith", shown);

    Check(korvel::ParseInt(text) == RefParseInt(text), "ParseInt", shown);
    Check(korvel::ParseInt(needle) == RefParseInt(needle), "ParseInt of the needle", shown);

    // Decimal digits, "-" only before a negative value, no leading zero; read
    // back, the value within the 32-bit range and clamped to it outside.
    const Text formatted = korvel::FormatInt(n);
    const TextView digits = TextView(formatted).substr(n < 0 ? 1 : 0);
    Check((n >= 0 || formatted.front() == '-') && !digits.empty() &&
              std::all_of(digits.begin(), digits.end(),
                          [](char d) { return d >= '0' && d <= '9'; }) &&
              (digits == "0" || digits.front() != '0') && (digits != "0" || n == 0),
          "FormatInt", {Shown{"formatted", formatted}});
    Check(korvel::ParseInt(formatted) == std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX),
          "ParseInt of FormatInt", {Shown{"formatted", formatted}});
}

// The tags of `page` in order: each "<" up to its ">", and any ">" or "<"
// that no tag accounts for as a piece of its own.
std::vector<TextView> Tags(TextView page) {
    std::vector<TextView> tags;
    for (std::size_t pos = 0; pos < page.size(); ++pos) {
        if (page[pos] == '>') {
            tags.push_back(">");
        } else if (page[pos] == '<') {
            const std::size_t end = page.find_first_of("<>", pos + 1);
            if (end == TextView::npos || page[end] == '<') {
                tags.push_back("<");
            } else {
                tags.push_back(page.substr(pos, end + 1 - pos));
                pos = end;
            }
        }
    }
    return tags;
}

// The header that `values` give as lines of a chart (a field is absent where
// `values` ends).
korvel::ChartHeader ReadValues(const std::vector<TextView>& values) {
    Text chart;
    for (std::size_t i = 0; i < values.size(); ++i) {
        chart += Text(korvel::ChartHeader::kKeys[i]) + " " + Text(values[i]) + "\r\n";
    }
    korvel::MemorySource source(chart);
    return korvel::ReadChartHeader(source);
}

// The page of two rows of the chart with `header`, in juke `juke`, split by
// juke and with the clear column (one row cleared by `clear_line`, one not),
// and the row alone without it.
Text MakePage(const korvel::ChartHeader& header, TextView juke, TextView clear_line) {
    korvel::ClearList clear_list;
    clear_list.AddLines({Text(clear_line)});
    korvel::ChartRow row;
    row.entry.juke = juke;
    row.entry.path = "/charts/a.bms";
    row.header = header;
    row.clear = clear_list.IsCleared("a.bms") ? korvel::ClearMark::kCleared
                                              : korvel::ClearMark::kNotCleared;
    // A juke of its own (it ends in "2", so it is never "NO_JUKE"): a second
    // table with its heading.
    korvel::ChartRow other = row;
    other.entry.juke = Text(juke) + "2";
    other.clear = korvel::ClearMark::kNotCleared;
    Text page = korvel::WritePage({row, other}, korvel::ListLayout{{}, false, true, true, false});
    page += korvel::TableRow(row, false);
    return page;
}

// A juke name without "<" or ">" that gets the same table head tags as `juke`.
TextView PlainJuke(TextView juke) {
    return juke == korvel::kNoJuke ? juke : juke.empty() ? "" : "x";
}

void CheckPage(TextView bytes) {
    std::vector<TextView> pieces = korvel::fuzz::SplitAt(bytes, '\n');
    const std::size_t fields =
        std::min<std::size_t>(pieces.size(), korvel::ChartHeader::kFieldCount);
    const std::vector<TextView> values(pieces.begin(),
                                       pieces.begin() + static_cast<std::ptrdiff_t>(fields));
    pieces.resize(std::max<std::size_t>(pieces.size(), 6));
    const TextView juke = pieces[4];
    const TextView clear_line = pieces[5];

    const korvel::ChartHeader header = ReadValues(values);
    const Text page = MakePage(header, juke, clear_line);

    // The same page from values and juke names that hold no "<" or ">": the
    // tags must be the same ones, in the same order.
    korvel::ChartHeader plain_header = header;
    for (Text& value : plain_header.values) {
        value = "x";
    }
    const Text plain_page = MakePage(plain_header, PlainJuke(juke), "");

    const std::vector<TextView> tags = Tags(page);
    const std::vector<TextView> plain_tags = Tags(plain_page);
    const auto differ =
        std::mismatch(tags.begin(), tags.end(), plain_tags.begin(), plain_tags.end());
    Check(differ.first == tags.end() && differ.second == plain_tags.end(),
          "a header value or juke name brought a \"<\" or \">\" into the page",
          {Shown{"tag", differ.first != tags.end() ? *differ.first : "(end)"},
           Shown{"expected", differ.second != plain_tags.end() ? *differ.second : "(end)"},
           Shown{"page", page}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t control[kControlBytes] = {};
    const std::size_t control_size = std::min(size, kControlBytes);
    std::memcpy(control, data, control_size);
    const TextView rest(reinterpret_cast<const char*>(data) + control_size, size - control_size);

    const char c = static_cast<char>(control[0]);
    const std::size_t needle_size = std::min<std::size_t>(control[1] & 0x1Fu, rest.size());
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        bits |= std::uint64_t{control[2 + i]} << (8 * i);
    }
    std::int64_t n = 0;
    std::memcpy(&n, &bits, sizeof n);

    const korvel::fuzz::ExactBytes text(rest.substr(0, rest.size() - needle_size));
    const korvel::fuzz::ExactBytes needle(rest.substr(rest.size() - needle_size));
    CheckPrimitives(text.View(), needle.View(), c, n);
    CheckPrimitives(needle.View(), text.View(), c, n);

    CheckPage(rest);
    return 0;
}
