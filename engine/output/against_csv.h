// A comparison (output/against_report.h) as CSV, with the conventions of the
// list's CSV (output/csv_writer.h): UTF-8 with a byte-order mark, CR LF, RFC
// 4180 quoting, formulas defused. One header line, then one line per entry of
// each table, the tables in their order, each table's entries in its order:
//   table, level, title, artist, owned (1 or 0), path, md5, sha256, url,
//   url_diff
// "path" is where the chart is relative to the folder, the paths of copies
// separated by a line feed inside the cell; empty for an entry not owned. A
// digest the entry lacks is an empty cell.
#pragma once

#include <string>

#include "output/against_report.h"
#include "output/byte_sink.h"

namespace korvel {

void WriteAgainstCsv(const AgainstReport& report, ByteSink& out);
std::string WriteAgainstCsv(const AgainstReport& report);

}  // namespace korvel
