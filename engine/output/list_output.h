// A list's rows in the format chosen for them, and the save of them: the one
// choice and the one save that the window and korvel-list share.
#pragma once

#include <string>
#include <vector>

#include "fs/file_system.h"
#include "list/chart_row.h"
#include "output/byte_sink.h"
#include "output/list_layout.h"
#include "output/table_writer.h"

namespace korvel {

enum class ListFormat {
    kPage,   // the list page: HTML, Shift_JIS (output/page_writer.h)
    kCsv,    // output/csv_writer.h
    kJson,   // output/json_writer.h
    kTable,  // a difficulty table's three files in a folder (output/table_writer.h)
};

// Whether the list run must read every chart's digests for `format`: a
// difficulty table always needs them, CSV and JSON have them when `asked`
// (their md5 and sha256 fields), the page never shows them. The list run's
// ListOptions::hashes and the layout's hashes are both this.
bool WantsHashes(ListFormat format, bool asked);

// Whether the list run must read every chart's details for `format`: CSV,
// JSON and a table's data.json have them when `asked`, the page never shows
// them. The list run's ListOptions::details and the layout's details are
// both this; where they are, so are the digests (WantsHashes).
bool WantsDetails(ListFormat format, bool asked);

// `rows` in `format` (not kTable, which is three files) into `out`.
void WriteList(const std::vector<ChartRow>& rows, const ListLayout& layout, ListFormat format,
               ByteSink& out);

// Saves `rows` in `format` to the file `target`, written row by row into a
// staged file (fs/staged_file.h): the old file stays whole until the new one
// is. For kTable, `target` is the folder of the table's three files, saved
// together, all or none; `table` names and marks the table. Throws FileError,
// and std::invalid_argument for a table of rows without digests.
void SaveList(const std::vector<ChartRow>& rows, const ListLayout& layout, ListFormat format,
              const fs::NativeString& target, const TableOptions& table = {});

// `name` in folder `folder`: where SaveList puts a table's files.
fs::NativeString InFolder(fs::NativeString folder, const char* name);

}  // namespace korvel
