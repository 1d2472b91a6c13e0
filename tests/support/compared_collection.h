// A small collection and two tables compared with it, made in memory, for
// the tests of the comparison's writers.
#pragma once

#include <string>
#include <vector>

#include "chart_rows.h"
#include "output/against_report.h"
#include "tables/table_comparison.h"

namespace korvel::testing {

// Hex of `digit` repeated: a digest of `Bytes` bytes.
template <std::size_t Bytes>
HexDigest<Bytes> Repeated(char digit) {
    return HexDigest<Bytes>(std::string(2 * Bytes, digit));
}

inline TableEntry Entry(std::string level, std::string title, char md5, char sha256 = '\0') {
    TableEntry entry;
    entry.level = std::move(level);
    entry.title = std::move(title);
    entry.artist = "Artist";
    if (md5 != '\0') {
        entry.md5 = Repeated<16>(md5);
    }
    if (sha256 != '\0') {
        entry.sha256 = Repeated<32>(sha256);
    }
    return entry;
}

// Rows 0 and 2 are the same chart in two places; row 1 another.
struct ComparedCollection {
    std::vector<ChartRow> rows;
    std::vector<DifficultyTable> tables;
    std::vector<TableComparison> comparisons;

    ComparedCollection() {
        rows.push_back(WithHashes(MakeRow("", "/music/Pack/one.bms"), 1));
        rows.push_back(WithHashes(MakeRow("", "/music/Pack/two.bme"), 2));
        rows.push_back(WithHashes(MakeRow("", "/music/Copy/one.bms"), 1));
    }

    void Compare() {
        const CollectionIndex index(rows);
        comparisons.clear();
        for (const DifficultyTable& table : tables) {
            comparisons.push_back(CompareTable(table, index));
        }
    }

    AgainstReport Report() const { return {Text("/music"), {}, rows, tables, comparisons}; }
};

}  // namespace korvel::testing
