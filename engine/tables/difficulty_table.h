// A public difficulty table as players read it: a header (name, symbol,
// level order, courses) and its entries, each naming a chart by its digests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charts/chart_digest.h"

namespace korvel {

// One chart of a table. Texts are UTF-8, as the table gives them.
struct TableEntry {
    std::string level;  // a JSON number becomes its text: 46 -> "46"
    std::string title;
    std::string artist;
    HexDigest<16> md5;     // empty where the entry has none (or not 32 hex digits)
    HexDigest<32> sha256;  // likewise
    std::string url;
    std::string url_diff;
    std::string comment;
    // Neither digest: such an entry can never be owned.
    bool HasNoHash() const { return md5.empty() && sha256.empty(); }
};

struct TableCourse {
    std::string name;
    std::vector<HexDigest<16>> md5;
    std::vector<HexDigest<32>> sha256;
};

struct DifficultyTable {
    std::string source;  // as the user gave it: an address or a local path
    std::string name;
    std::string symbol;
    std::vector<std::string> level_order;  // as given; may be empty
    std::vector<TableEntry> entries;       // in the data's order
    std::vector<TableCourse> courses;
    // When it was fetched (ISO 8601, UTC) for a table read over the network,
    // none for a local file.
    std::optional<std::string> fetched;
};

}  // namespace korvel
