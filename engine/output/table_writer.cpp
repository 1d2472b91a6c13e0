/*
 * Turns a list of chart rows into the three files of a difficulty table, handing each to its sink.
 * A first pass sorts row indexes by digest to mark which rows become entries. The main loop then
 * writes those entries as JSON while collecting their levels, so the header, which needs the full
 * set of levels, can only be built afterwards. The page comes last and shares the header's table
 * name. A second form of the call gathers the same output in memory.
 */
#include "output/table_writer.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "output/detail_fields.h"
#include "output/page_writer.h"
#include "output/row_texts.h"

namespace korvel {

namespace {

using Json = nlohmann::ordered_json;

// Must equal the width of kDepth in AppendIndented: the entries are dumped on their own, and their
// inner lines only line up with the outer level if both use two blanks.
constexpr int kIndent = 2;

constexpr const char* kNoLevel = "?";
constexpr const char* kDefaultSymbol = "☆";

// A level that is a number: an optional "-" and decimal digits. Its sign and
// its digits without leading zeros into `negative` and `digits`.
bool ReadNumber(const std::string& level, bool& negative, std::string_view& digits) {
    std::string_view rest = level;
    negative = !rest.empty() && rest.front() == '-';
    if (negative) {
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    // Dropping the zeros lets CompareMagnitude go by length: "007" leaves "7", while "000" leaves
    // an empty text, which is shorter than the digits of every other number.
    const std::size_t first = rest.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : rest.substr(first);
    negative = negative && !digits.empty();  // "-0" is 0
    return true;
}

// -1, 0 or 1 as the magnitude of `a` is below, equal to or above `b`'s: the
// longer string of digits is the larger, however long.
int CompareMagnitude(std::string_view a, std::string_view b) {
    // Holds only for digits without leading zeros, as ReadNumber leaves them. No conversion to an
    // integer takes place, so a level of a hundred digits cannot overflow.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The order of `level_order`: numbers by value, then the others by text;
// equal numbers ("1", "01") by text.
bool LevelBefore(const std::string& a, const std::string& b) {
    bool a_negative = false;
    bool b_negative = false;
    std::string_view a_digits;
    std::string_view b_digits;
    const bool a_number = ReadNumber(a, a_negative, a_digits);
    const bool b_number = ReadNumber(b, b_negative, b_digits);
    if (a_number != b_number) {
        // When just one of the two is a number, that one goes first: "12" comes before "?".
        return a_number;
    }
    if (a_number) {
        if (a_negative != b_negative) {
            return a_negative;
        }
        const int magnitude = CompareMagnitude(a_digits, b_digits);
        if (magnitude != 0) {
            // Below zero the larger magnitude is the smaller value: for "-3" and "-2" the
            // magnitude is 1, so "-3" goes first.
            return a_negative ? magnitude > 0 : magnitude < 0;
        }
    }
    return a < b;
}

// A name given in the options wins even when it is empty. The folder's native form is preferred to
// its text.
std::string TableName(const ListLayout& layout, const TableOptions& options) {
    if (options.name) {
        return *options.name;
    }
    if (!layout.native_folder.empty()) {
        return FileNameOf(layout.native_folder).utf8;
    }
    return FileNameUtf8(layout.folder);
}

// Which rows are the first of their digests, in row order: the rows' indexes
// sorted by their digests, so that no digest is copied.
std::vector<bool> FirstOfTheirDigests(const std::vector<ChartRow>& rows) {
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].hashes) {
            throw std::invalid_argument("a difficulty table needs the digests of every chart");
        }
        order[i] = static_cast<std::uint32_t>(i);
    }
    const auto key = [&rows](std::uint32_t i) {
        return std::tie(rows[i].hashes->md5, rows[i].hashes->sha256);
    };
    // The sort has to be stable: rows with equal digests then stay in row order, so the first of
    // each run is the earliest row.
    std::stable_sort(order.begin(), order.end(),
                     [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<bool> first(rows.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Marks the start of each run of equal digests, by original row index. With digests A, B,
        // A the order is 0, 2, 1 and the marks are true, false, true.
        first[order[i]] = i == 0 || key(order[i - 1]) != key(order[i]);
    }
    return first;
}

// `value`, dumped on its own, as it stands one level down in the document.
void AppendIndented(std::string& out, const std::string& value) {
    constexpr std::string_view kDepth = "  ";
    out.append(kDepth);
    // JSON escapes line feeds inside strings, so each one met here belongs to the layout and may
    // be followed by blanks.
    for (const char c : value) {
        out += c;
        if (c == '\n') {
            out.append(kDepth);
        }
    }
}

}  // namespace

std::vector<std::string> LevelOrder(std::vector<std::string> levels) {
    // Sorting first matters, as unique only drops neighbours. LevelBefore falls back to the text,
    // so "1" and "01" both stay. Example: "10", "?", "2", "-1" become "-1", "2", "10", "?".
    std::sort(levels.begin(), levels.end(), LevelBefore);
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

void WriteTable(const std::vector<ChartRow>& rows, const ListLayout& layout,
                const TableOptions& options, ByteSink& page, ByteSink& header, ByteSink& data) {
    // Runs before the first Put, so a row without digests throws while all three sinks are still
    // untouched.
    const std::vector<bool> first = FirstOfTheirDigests(rows);
    std::set<std::string> levels;
    std::string piece = "[";
    const char* separator = "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!first[i]) {
            continue;
        }
        const ChartRow& row = rows[i];
        std::string level = ValueUtf8(row.header, ChartHeader::kPlayLevel).value_or(kNoLevel);
        Json entry = Json::object();
        entry["md5"] = row.hashes->md5.str();
        entry["sha256"] = row.hashes->sha256.str();
        entry["level"] = level;
        std::string title = ValueUtf8(row.header, ChartHeader::kTitle).value_or(std::string());
        entry["title"] = title.empty() ? FileNameOf(row.entry.native).utf8 : std::move(title);
        entry["artist"] = ValueUtf8(row.header, ChartHeader::kArtist).value_or(std::string());
        if (layout.details) {
            AddDetailFields(row, entry);  // keys the players pass over
        }
        piece += separator;
        separator = ",\n";
        AppendIndented(piece, entry.dump(kIndent));
        data.Put(piece);
        piece.clear();
        levels.insert(std::move(level));
    }
    // With no entries the opening bracket is still waiting in `piece`, and the file becomes "[]"
    // and a line feed; otherwise the last entry's line is ended first.
    piece += levels.empty() ? "]\n" : "\n]\n";
    data.Put(piece);

    Json head = Json::object();
    const std::string name = TableName(layout, options);
    head["name"] = name;
    head["symbol"] = options.symbol.value_or(kDefaultSymbol);
    head["data_url"] = kTableDataName;
    head["level_order"] = LevelOrder(std::vector<std::string>(levels.begin(), levels.end()));
    header.Put(head.dump(kIndent) + "\n");

    WriteTablePage(rows, layout, name, page);
}

TableFiles WriteTable(const std::vector<ChartRow>& rows, const ListLayout& layout,
                      const TableOptions& options) {
    StringSink page;
    StringSink header;
    StringSink data;
    WriteTable(rows, layout, options, page, header, data);
    return TableFiles{std::move(page.text), std::move(header.text), std::move(data.text)};
}

}  // namespace korvel
