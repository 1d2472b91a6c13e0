// What the writers of a comparison (korvel-list --against) take: the
// collection's rows, the tables and each table's comparison with them, and
// the texts every one of those writers shows alike. An address becomes a
// link only where IsWebAddress (tables/table_address.h) says it is http(s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "list/chart_row.h"
#include "tables/difficulty_table.h"
#include "tables/table_address.h"
#include "tables/table_comparison.h"
#include "text/sjis_text.h"

namespace korvel {

// The comparison of `tables` (each with its comparison, same index) with the
// collection `rows` found under `folder`. Refers to them all; they must
// outlive it.
struct AgainstReport {
    Text folder;
    // The folder's native form, where the collection was found on disk: the
    // paths shown are the rows' native ones below it. Empty: the text ones
    // below `folder`.
    fs::NativeString native_folder;
    const std::vector<ChartRow>& rows;
    const std::vector<DifficultyTable>& tables;
    const std::vector<TableComparison>& comparisons;
};

// The path of row `chart` relative to the report's folder, in UTF-8: what
// every output shows of where a chart is. Taken from the native path, so
// that two files whose texts are alike (a name with a character CP932 lacks,
// and one that spells out its "&#N;") are shown as the files they are.
std::string ChartPathUtf8(const AgainstReport& report, std::uint32_t chart);

// The report's folder in UTF-8, as the outputs name it.
std::string FolderUtf8(const AgainstReport& report);

// The levels of a table in the order its outputs show them: those of its
// level_order that occur, in that order, then the others as LevelOrder
// (output/table_writer.h) orders them. Each holds the indexes of its entries
// in the table's order.
struct LevelEntries {
    std::string level;
    std::vector<std::size_t> entries;
};
std::vector<LevelEntries> EntriesByLevel(const DifficultyTable& table);

// `count` in decimal with a comma between each group of three digits: "1,234".
std::string CountText(std::size_t count);

// "Starlight: 5 of 1,234 charts owned (2 with no hash)": a table's summary.
std::string SummaryLine(const DifficultyTable& table, const TableComparison& comparison);

}  // namespace korvel
