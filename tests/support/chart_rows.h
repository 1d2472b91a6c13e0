// Rows made in memory, as a list run would make them, for the writers' tests.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/chart_row.h"
#include "text/cp932_codec.h"
#ifdef _WIN32
#include "text/utf16.h"
#endif

namespace korvel::testing {

// Stands for a value the chart lacks.
inline const std::optional<Text> kLacks = std::nullopt;

struct RowValues {
    std::optional<Text> genre = Text("G");
    std::optional<Text> title = Text("T");
    std::optional<Text> level = Text("1");
    std::optional<Text> artist = Text("A");
};

// The native path a finder would have found text path `path` at: its
// characters, every reference read as the character it stands for.
inline fs::NativeString NativeOf(TextView path) {
#ifdef _WIN32
    return win32::WideFromUtf8(cp932::ToUtf8ForDisplay(path));
#else
    return cp932::ToUtf8ForDisplay(path);
#endif
}

// `path`, written with "/", with this system's separator.
inline Text OnThisSystem(Text path) {
    std::replace(path.begin(), path.end(), '/', fs::kSeparator);
    return path;
}

// The native form of UTF-8 `utf8`, character for character.
inline fs::NativeString NativeOfUtf8(std::string_view utf8) {
#ifdef _WIN32
    return win32::WideFromUtf8(utf8);
#else
    return std::string(utf8);
#endif
}

// The row of chart `path` in juke `juke` with `values`, read in `encoding`.
inline ChartRow MakeRow(Text juke, Text path, const RowValues& values = {},
                        ChartHeader::Encoding encoding = ChartHeader::Encoding::kShiftJis,
                        ClearMark clear = ClearMark::kNone) {
    ChartRow row;
    row.entry.juke = std::move(juke);
    row.entry.native = NativeOf(path);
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

// Details as a reading of a chart would give them, every field set: a 7K
// chart of 1000 notes with `missing` absent.
inline ChartDetails MakeDetails(std::vector<Text> missing = {}) {
    ChartDetails details;
    details.keys = KeyMode::k7;
    details.notes = 1000;
    details.long_notes = 40;
    details.bpm = ChartBpm{150, 75, 300.5, 150};
    details.length = 123.4567;
    details.random = true;
    details.subtitle = "[ANOTHER]";
    details.difficulty = 4;
    details.total = 320.5;
    details.rank = 2;
    details.defexrank = 100;
    details.lntype = 1;
    details.lnobj = "ZZ";
    details.stagefile = "stage.png";
    details.banner = "banner.png";
    details.backbmp = "back.bmp";
    details.preview = "preview.ogg";
    details.missing_files = std::move(missing);
    return details;
}

// `row` with `details`.
inline ChartRow WithDetails(ChartRow row, ChartDetails details = MakeDetails()) {
    row.details = RowDetails(std::move(details));
    return row;
}

}  // namespace korvel::testing
