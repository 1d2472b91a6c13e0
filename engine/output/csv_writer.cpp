/*
 * Writes the list as CSV, one header line and then one line per row, each handed to the sink on
 * its own. Cells are placed by position, so the header and the rows have to add the same columns
 * in the same order under the same layout switches. AppendCsvLine passes each cell through
 * CsvCell, so callers give plain values.
 */
#include "output/csv_writer.h"

#include <utility>

#include "output/detail_fields.h"
#include "output/row_texts.h"

namespace korvel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// The characters a spreadsheet reads as the start of a formula, when a cell
// begins with one of them.
bool StartsFormula(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    switch (value.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

void AppendCsvLine(std::string& csv, const std::vector<std::string>& cells) {
    bool first = true;
    for (const std::string& cell : cells) {
        if (!first) {
            csv += ',';
        }
        first = false;
        csv += CsvCell(cell);
    }
    csv.append(kLineEnd);
}

}  // namespace

std::string CsvCell(std::string_view value) {
    std::string cell;
    // The apostrophe is added before quoting and so ends up inside the quotes, where a spreadsheet
    // sees it as the cell's first character. The value =A1,"x" becomes "'=A1,""x""".
    if (StartsFormula(value)) {
        cell += '\'';
    }
    cell.append(value);
    if (cell.find_first_of("\",\r\n") == std::string::npos) {
        return cell;
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void WriteCsv(const std::vector<ChartRow>& rows, const ListLayout& layout, ByteSink& out) {
    // The mark starts the first line, so it is written once and also when there are no rows.
    std::string line(kByteOrderMark);
    // The names from genre to artist stand for the fields of ChartHeader that the loop below
    // walks, so their number and order must follow it.
    std::vector<std::string> cells = {"juke",   "path",  "genre",   "title",   "level",
                                      "artist", "clear", "missing", "encoding"};
    if (layout.hashes) {
        cells.emplace_back("md5");
        cells.emplace_back("sha256");
    }
    if (layout.details) {
        const std::vector<std::string>& columns = DetailColumns();
        cells.insert(cells.end(), columns.begin(), columns.end());
    }
    cells.emplace_back("path_bytes");
    AppendCsvLine(line, cells);
    out.Put(line);
    for (const ChartRow& row : rows) {
        cells.clear();
        // Both the second and the last cell come from this one name, its `utf8` and its `bytes`,
        // each moved out once.
        NativeName path = NativeNameOf(row.entry.native);
        cells.push_back(JukeOf(row.entry).utf8);
        cells.push_back(std::move(path.utf8));
        for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
            // A value the chart lacks still adds its empty cell; leaving it out would shift the
            // rest of the row under wrong headings.
            cells.push_back(ValueUtf8(row.header, field).value_or(std::string()));
        }
        cells.push_back(ClearMarkUtf8(row.clear).value_or(std::string()));
        cells.push_back(MissingKeysText(row.header));
        cells.emplace_back(EncodingName(row.header.encoding));
        if (layout.hashes) {
            // The columns depend on the layout and not on the row, so a row without digests fills
            // both with empty cells.
            cells.push_back(row.hashes ? row.hashes->md5.str() : std::string());
            cells.push_back(row.hashes ? row.hashes->sha256.str() : std::string());
        }
        if (layout.details) {
            AppendDetailCells(row, cells);
        }
        cells.push_back(std::move(path.bytes));
        line.clear();
        AppendCsvLine(line, cells);
        out.Put(line);
    }
}

std::string WriteCsv(const std::vector<ChartRow>& rows, const ListLayout& layout) {
    StringSink csv;
    WriteCsv(rows, layout, csv);
    return std::move(csv.text);
}

}  // namespace korvel
