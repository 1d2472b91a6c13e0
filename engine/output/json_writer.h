// The list as JSON, for scripts: UTF-8, one object
//   {"generator": "KORVEL <version>", "folder": the search folder,
//    "layout": "juke" or "subfolders", "charts": [chart, ...]}
// and each chart an object with the fields of the CSV (csv_writer.h), in
// its order:
//   "juke"      the juke's name; null in the all-subfolders layout
//   "path"      the chart's full path
//   "genre", "title", "level", "artist"
//               the header's values as texts; null where the chart lacks one
//   "clear"     true (○), false (×), or null where the run did not look
//   "missing"   the keys the chart lacks, as an array ("#GENRE", ...)
//   "encoding"  "Shift_JIS", "UTF-8", ...
//   "md5", "sha256"  with the digests only: lower-case hex
//   then, with the details only, their fields (detail_fields.h)
//   "path_bytes" last, only where "path" is not exactly the chart's name:
//               its bytes (row_texts.h, NativeName)
// and after "charts", "folder_bytes" likewise for the folder.
// Texts as row_texts.h gives them. Each value is written by nlohmann-json, so
// every control character is escaped and the result always parses; the
// document is laid out as nlohmann-json's dump with an indent of 2 lays it
// out, but written chart by chart, never whole in memory. Lines end in LF.
#pragma once

#include <string>
#include <vector>

#include "list/chart_row.h"
#include "output/byte_sink.h"
#include "output/list_layout.h"

namespace korvel {

// The JSON of `rows`, in their order, for the search folder `layout.folder`
// in its layout, with the md5 and sha256 fields when `layout.hashes`, into
// `out` chart by chart.
void WriteJson(const std::vector<ChartRow>& rows, const ListLayout& layout, ByteSink& out);
std::string WriteJson(const std::vector<ChartRow>& rows, const ListLayout& layout);

// What the outputs name as their maker: "KORVEL " and the program's version.
std::string GeneratorName();

}  // namespace korvel
