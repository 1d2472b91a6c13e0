/*
 * Builds the list page in one pass over the finder's entries, with a single record reused for each
 * chart. Per chart the record is filled, a table head is added if the juke changed, the clear mark
 * is set and the row is appended. Read-ahead threads only change where the chart's bytes come
 * from; rows are still appended here, in entry order.
 */
#include "list_run.h"

#include <memory>
#include <optional>
#include <utility>

#include "chart_read_ahead.h"
#include "chart_record.h"
#include "cp932_codec.h"
#include "file_system.h"

namespace korvel {

RunResult RunList(const ListOptions& options, const Text& folder, const CChartFinder& finder,
                  Text& page, Text& status, const ListObserver& observer, unsigned readers) {
    CChartRecord record;
    page.clear();
    AppendLine(page, kPageFirstLine);
    AppendLine(page, "<body text=black bgcolor=mistyrose><center><h1>KORVEL</h1>");

    // A page that is not split has one table, opened before any chart.
    if (options.subfolders || !options.by_juke) {
        AppendLine(page, CChartRecord::MakeTableHead(true, kNoJuke, options.show_clear));
    }

    if (options.show_clear) {
        Text clear_list = folder;
        clear_list += fs::kSeparator;
        clear_list += "clear.dat";
        record.LoadClearList(clear_list);
    }

    const std::int32_t total = finder.GetSize();
    std::optional<ChartReadAhead> read_ahead;
    // Left empty for 0 readers or an empty list, in which case the loop reads charts itself.
    if (readers > 0 && total > 0) {
        read_ahead.emplace(finder, readers);
    }
    Text previous_juke;
    bool first = true;
    for (std::int32_t i = 0; i < total; ++i) {
        // Asked before chart i is read: false at i = 3 leaves rows 0 to 2 in the page, without the
        // closing tags.
        if (observer.progress && !observer.progress(i, total)) {
            return RunResult::kStopped;
        }
        const Text entry = finder.GetAt(i);
        Text juke = read_ahead ? record.ApplyChart(entry, read_ahead->Take(i))
                               : record.ReadChart(entry, finder.GetNativePath(i));
        // Compares with the previous chart only, so jukes A, A, B, A would give A two headings;
        // entries need to arrive grouped by juke.
        if (options.by_juke && juke != previous_juke) {
            AppendLine(page, CChartRecord::MakeTableHead(first, juke, options.show_clear));
        }
        previous_juke = std::move(juke);
        if (options.show_clear) {
            record.MarkClear(folder);
        }
        AppendLine(page, record.MakeRow(options.show_clear));
        first = false;
        if (observer.missing) {
            const std::vector<TextView> keys = record.MissingKeys();
            if (!keys.empty()) {
                observer.missing(record.GetValue(CChartRecord::kPath), keys);
            }
        }
    }
    AppendLine(page, "</center></table></body></html>");
    status = ListStatusText(record.GetErrorCount());
    if (observer.progress) {
        // The answer is ignored, as the page is already complete.
        observer.progress(total, total);
    }
    return RunResult::kDone;
}

Text ListStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("解析エラー　　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
