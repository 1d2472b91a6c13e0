/*
 * Flattens a comparison into CSV lines, reusing one string as the buffer and handing it to the
 * sink after each entry. The string overload runs the same code into a StringSink.
 */
#include "output/against_csv.h"

#include <string_view>
#include <utility>

#include "output/csv_writer.h"

namespace korvel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

template <typename... Cells>
void AppendLine(std::string& csv, const Cells&... cells) {
    // Empty before the first cell and a comma from then on, so no line ends in a stray comma.
    const char* separator = "";
    ((csv += separator, csv += CsvCell(cells), separator = ","), ...);
    csv.append(kLineEnd);
}

}  // namespace

void WriteAgainstCsv(const AgainstReport& report, ByteSink& out) {
    std::string line(kByteOrderMark);
    AppendLine(line, "table", "level", "title", "artist", "owned", "path", "md5", "sha256", "url",
               "url_diff");
    out.Put(line);
    for (std::size_t t = 0; t < report.tables.size(); ++t) {
        const DifficultyTable& table = report.tables[t];
        // Comparisons run parallel to tables, and their charts to the table's entries; the shared
        // indexes need matching sizes.
        const TableComparison& comparison = report.comparisons[t];
        for (std::size_t i = 0; i < table.entries.size(); ++i) {
            const TableEntry& entry = table.entries[i];
            const std::vector<std::uint32_t>& charts = comparison.charts[i];
            std::string paths;
            for (const std::uint32_t chart : charts) {
                paths += paths.empty() ? "" : "\n";
                paths += ChartPathUtf8(report, chart);
            }
            line.clear();
            // These ten cells must keep the order of the header line's ten names.
            AppendLine(line, table.name, entry.level, entry.title, entry.artist,
                       charts.empty() ? "0" : "1", paths, entry.md5.str(), entry.sha256.str(),
                       entry.url, entry.url_diff);
            out.Put(line);
        }
    }
}

std::string WriteAgainstCsv(const AgainstReport& report) {
    StringSink csv;
    WriteAgainstCsv(report, csv);
    // The move is needed because a member of a local is not moved implicitly on return.
    return std::move(csv.text);
}

}  // namespace korvel
