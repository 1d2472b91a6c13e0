/*
 * Turns the rows of a list run into the three texts of a difficulty table: the page, a header and
 * the chart data. One pass over the rows drops repeated charts, builds the data entries and
 * collects their levels; the header is made last because its level order needs them all. Levels
 * stay text throughout and are compared digit by digit, so no length of number can overflow.
 */
#include "list/table_writer.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "list/page_writer.h"
#include "list/row_texts.h"

namespace korvel {

namespace {

using Json = nlohmann::ordered_json;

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
    // "007" leaves "7", while "000" leaves no digits at all, which is how zero is represented for
    // the comparison.
    const std::size_t first = rest.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : rest.substr(first);
    negative = negative && !digits.empty();  // "-0" is 0
    return true;
}

// -1, 0 or 1 as the magnitude of `a` is below, equal to or above `b`'s: the
// longer string of digits is the larger, however long.
int CompareMagnitude(std::string_view a, std::string_view b) {
    // Relies on leading zeros being gone: "10" beats "9" by length alone, and for equal lengths
    // text order is numeric order.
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
        return a_number;
    }
    if (a_number) {
        if (a_negative != b_negative) {
            return a_negative;
        }
        const int magnitude = CompareMagnitude(a_digits, b_digits);
        if (magnitude != 0) {
            // Below zero the larger magnitude comes first, so "-12" precedes "-3".
            return a_negative ? magnitude > 0 : magnitude < 0;
        }
    }
    // Also the tie-break for equal numbers: "01" and "1" never compare as equivalent, which keeps
    // this a strict order over distinct strings.
    return a < b;
}

std::string TableName(const ListResult& list, const TableOptions& options) {
    if (options.name) {
        return *options.name;
    }
    return FileNameUtf8(list.folder.text);
}

}  // namespace

// The sort has to come first, since std::unique drops only neighbours. It compares whole strings,
// so "1" and "01" both stay.
std::vector<std::string> LevelOrder(std::vector<std::string> levels) {
    std::sort(levels.begin(), levels.end(), LevelBefore);
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

TableFiles WriteTable(const ListResult& list, const TableOptions& options) {
    TableFiles files;
    // The page is given every row, copies included; only the data below is reduced to one entry
    // per chart.
    files.page = WriteTablePage(list.rows, list.page);

    Json data = Json::array();
    std::vector<std::string> levels;
    std::set<std::pair<std::string, std::string>> charts_seen;
    for (const ChartRow& row : list.rows) {
        if (!row.hashes) {
            throw std::invalid_argument("a difficulty table needs the digests of every chart");
        }
        // A chart is identified by both digests together. The first row of a set of copies
        // supplies the entry, and later ones add neither data nor a level.
        if (!charts_seen.emplace(row.hashes->md5, row.hashes->sha256).second) {
            continue;
        }
        std::string level = ValueUtf8(row.header, ChartHeader::kPlayLevel).value_or(kNoLevel);
        Json entry = Json::object();
        entry["md5"] = row.hashes->md5;
        entry["sha256"] = row.hashes->sha256;
        entry["level"] = level;
        std::string title = ValueUtf8(row.header, ChartHeader::kTitle).value_or(std::string());
        // Testing for empty covers both a missing title and a blank one.
        entry["title"] = title.empty() ? FileNameUtf8(row.entry.path) : std::move(title);
        entry["artist"] = ValueUtf8(row.header, ChartHeader::kArtist).value_or(std::string());
        data.push_back(std::move(entry));
        // Moving is fine only here, after the entry has taken its own copy of the level.
        levels.push_back(std::move(level));
    }

    Json header = Json::object();
    header["name"] = TableName(list, options);
    header["symbol"] = options.symbol.value_or(kDefaultSymbol);
    header["data_url"] = kTableDataName;
    header["level_order"] = LevelOrder(std::move(levels));

    // With its default error handling dump throws on invalid UTF-8, so each string put in must
    // already be UTF-8, the caller's name and symbol included.
    files.header_json = header.dump(2) + "\n";
    files.data_json = data.dump(2) + "\n";
    return files;
}

}  // namespace korvel
