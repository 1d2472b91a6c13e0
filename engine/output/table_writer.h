// The list as a difficulty table, as the players import one (beatoraja and
// the tools around LR2 and Lunatic Vibes): three files for one folder, which
// any web server can serve.
//   index.html   the list page under the table's name, with the bmstable
//                line (WriteTablePage)
//   header.json  {"name", "symbol", "data_url": "data.json", "level_order"}
//   data.json    [{"md5", "sha256", "level", "title", "artist"}, ...], with
//                the details' fields (detail_fields.h) where the layout has them
// The JSON files are UTF-8, laid out as nlohmann-json's dump with an indent
// of 2 lays them out. The players match an entry to a chart by its digests,
// so every row needs them (the list run's hashes); two charts with the
// same bytes are one entry, the first in row order. Levels are strings: a
// chart without one gets "?". A chart without a title gets its file name,
// as the players drop entries with an empty title; one without an artist
// gets "". `level_order` holds every level that occurs, once: the numbers
// (an optional "-" and decimal digits) ascending by value, then the others
// by their text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "list/chart_row.h"
#include "output/byte_sink.h"
#include "output/list_layout.h"
#include "text/sjis_text.h"

namespace korvel {

// The names of the three files.
inline constexpr const char* kTablePageName = "index.html";
inline constexpr const char* kTableHeaderName = "header.json";
inline constexpr const char* kTableDataName = "data.json";

struct TableOptions {
    // The table's name; the search folder's name when not given (UTF-8).
    std::optional<std::string> name;
    // The mark the players put before a level; "☆" when not given (UTF-8).
    std::optional<std::string> symbol;
};

struct TableFiles {
    Text page;                // index.html, Shift_JIS as every page
    std::string header_json;  // header.json
    std::string data_json;    // data.json
};

// The table of `rows` (laid out as `layout` says; its folder names the table
// when `options` does not), whose rows all have their digests, into its three
// files' sinks: data.json entry by entry, the page row by row. Throws
// std::invalid_argument for a row without digests, before anything is put.
void WriteTable(const std::vector<ChartRow>& rows, const ListLayout& layout,
                const TableOptions& options, ByteSink& page, ByteSink& header, ByteSink& data);
TableFiles WriteTable(const std::vector<ChartRow>& rows, const ListLayout& layout,
                      const TableOptions& options);

// `levels` in the order of `level_order`, each once.
std::vector<std::string> LevelOrder(std::vector<std::string> levels);

}  // namespace korvel
