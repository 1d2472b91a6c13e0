// Rows made in memory, as a list run would make them, for the writers' tests.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "list/chart_row.h"

namespace korvel::testing {

// Stands for a value the chart lacks.
inline const std::optional<Text> kLacks = std::nullopt;

struct RowValues {
    std::optional<Text> genre = Text("G");
    std::optional<Text> title = Text("T");
    std::optional<Text> level = Text("1");
    std::optional<Text> artist = Text("A");
};

// The row of chart `path` in juke `juke` with `values`, read in `encoding`.
inline ChartRow MakeRow(Text juke, Text path, const RowValues& values = {},
                        ChartHeader::Encoding encoding = ChartHeader::Encoding::kShiftJis,
                        ClearMark clear = ClearMark::kNone) {
    ChartRow row;
    row.entry.juke = std::move(juke);
    row.entry.path = std::move(path);
    const std::optional<Text>* fields[] = {&values.genre, &values.title, &values.level,
                                           &values.artist};
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        row.header.found[field] = fields[field]->has_value();
        row.header.values[field] = fields[field]->value_or(Text());
    }
    row.header.encoding = encoding;
    row.clear = clear;
    return row;
}

// `row` with digests: `n` names them, as if its bytes were chart number `n`.
inline ChartRow WithHashes(ChartRow row, int n) {
    const std::string digit = std::to_string(n % 10);
    std::string md5;
    std::string sha256;
    for (int i = 0; i < 32; ++i) {
        md5 += digit;
    }
    for (int i = 0; i < 64; ++i) {
        sha256 += i % 2 == 0 ? digit : "f";
    }
    row.hashes = ChartHashes{md5, sha256};
    return row;
}

}  // namespace korvel::testing
