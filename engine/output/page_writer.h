// The list page: the one place that knows HTML. Rows go in as data; their
// texts are escaped here, a missing value becomes the "NOT FOUND" cell, a
// play level the star gauge. The page is Shift_JIS with CR LF line ends.
#pragma once

#include <string_view>
#include <vector>

#include "list/chart_row.h"
#include "output/byte_sink.h"
#include "output/list_layout.h"
#include "text/sjis_text.h"

namespace korvel {

// The first line of every page: it names the page's encoding, so that no
// browser has to guess it.
inline constexpr TextView kPageFirstLine =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
    "<title>KORVEL</title></head>";

// The line that makes a page a difficulty table's: the players that import
// one look for it, case-insensitively, on a line of its own, split that line
// at each '"' and take the fourth piece as the header's address.
inline constexpr TextView kTableMetaLine = "<meta name=\"bmstable\" content=\"header.json\">";

// The juke name of a table that gets no heading (TableHead).
inline constexpr TextView kNoJuke = "NO_JUKE";

// The whole page of `rows`, in their order, laid out as `layout` says (its
// subfolders, show_clear and by_juke), into `out` row by row. A page that is
// not split (an all-subfolders search, or no juke tables) has one table,
// opened before any row; a split one opens a table with a heading wherever
// the juke changes.
void WritePage(const std::vector<ChartRow>& rows, const ListLayout& layout, ByteSink& out);
Text WritePage(const std::vector<ChartRow>& rows, const ListLayout& layout);

// The page of a difficulty table: WritePage with the table's name (UTF-8
// `name`, escaped) as its title and heading instead of KORVEL, and
// kTableMetaLine inside its head on a line of its own, which it must not
// share (the readers would take the charset for the header's address).
void WriteTablePage(const std::vector<ChartRow>& rows, const ListLayout& layout,
                    std::string_view name, ByteSink& out);
Text WriteTablePage(const std::vector<ChartRow>& rows, const ListLayout& layout,
                    std::string_view name);

// Closes the previous table (unless `first`), adds the heading of `juke`
// (unless it is "NO_JUKE") and opens a table with its header row.
Text TableHead(bool first, TextView juke, bool show_clear);

// The table row of `row`: genre, title, play level and artist, and the clear
// mark when `show_clear`.
Text TableRow(const ChartRow& row, bool show_clear);

// The six-star gauge of play level `level`, or "UNKNOWN LEVEL" above 10.
Text LevelGauge(TextView level);

// Every byte 0x3C and 0x3E of `value` as "&lt;" and "&gt;", wherever it
// stands: neither is ever the second byte of a Shift_JIS character, and a
// browser takes "\x81<" for a broken character followed by a real "<".
Text EscapeTags(TextView value);

}  // namespace korvel
