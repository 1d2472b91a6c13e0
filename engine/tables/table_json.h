// The two JSON files of a difficulty table: its header and its data. Both
// are UTF-8, with or without a byte-order mark; keys other than those read
// here are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/difficulty_table.h"

namespace korvel {

struct TableHeader {
    std::string name;
    std::string symbol;  // empty where the header has none
    std::string data_url;
    std::vector<std::string> level_order;
    std::vector<TableCourse> courses;
};

// Where a file is read from, for TableError: the table as the user gave it
// and the file's address or path.
struct TableFileName {
    std::string table;
    std::string file;
};

// True when `bytes` begin (after a byte-order mark and white space) with a
// JSON object: a header rather than a page.
bool LooksLikeJsonObject(std::string_view bytes);

// The header in `bytes`: an object with "name" and "data_url" texts, an
// optional "symbol", "level_order" (texts or numbers) and "course" (a list of
// courses or of lists of them, each with a "name" and "md5" or "sha256"
// lists; a digest that is not one is left out). Throws TableError naming
// `name` and the place of a fault.
TableHeader ParseTableHeader(std::string_view bytes, const TableFileName& name);

// The entries in `bytes`: an array of objects, each with any of "level",
// "title", "artist", "url", "url_diff", "comment" (texts; a number becomes
// its text, null an empty one) and "md5", "sha256" (texts; a digest that is
// not one is left empty). Throws TableError naming `name` and the place of
// a fault.
std::vector<TableEntry> ParseTableData(std::string_view bytes, const TableFileName& name);

}  // namespace korvel
