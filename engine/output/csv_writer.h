// The list as CSV, for spreadsheets and scripts.
//
// UTF-8 with a byte-order mark (spreadsheets on Japanese systems take a file
// without one for Shift_JIS), CR LF line ends, quoted as RFC 4180 says: a cell
// holding '"', ',', CR or LF is put in double quotes, its '"' doubled. One
// header line, then one line per row:
//   juke, path, genre, title, level, artist, clear, missing, encoding
//   (and md5, sha256 with the digests; then, with the details, their
//   columns, detail_fields.h), and last path_bytes: empty where the path is
//   exactly its name, else its bytes (row_texts.h, NativeName)
// Texts as row_texts.h gives them; a value the chart lacks, the clear mark of
// a run without the clear list and the juke of the all-subfolders layout are
// empty cells. A cell that begins with "=", "+", "-", "@", TAB or CR gets a
// leading "'", so that no spreadsheet takes it for a formula.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "list/chart_row.h"
#include "output/byte_sink.h"
#include "output/list_layout.h"

namespace korvel {

// The CSV of `rows`, in their order, with the md5 and sha256 columns when
// `layout.hashes`, into `out` line by line.
void WriteCsv(const std::vector<ChartRow>& rows, const ListLayout& layout, ByteSink& out);
std::string WriteCsv(const std::vector<ChartRow>& rows, const ListLayout& layout);

// One cell of `value`: defused as a formula, and quoted where it must be.
std::string CsvCell(std::string_view value);

}  // namespace korvel
