#include "list/list_run.h"

#include <optional>

#include "charts/chart_read_ahead.h"
#include "list/chart_record.h"
#include "text/cp932_codec.h"

namespace korvel {

ListResult RunList(const SearchResult& search, const ListOptions& options,
                   const ListObserver& observer, unsigned readers) {
    ListResult result;
    result.page.subfolders = search.options.subfolders;
    result.page.show_clear = options.show_clear;
    result.page.by_juke = options.by_juke;
    result.folder = search.folder;

    CChartRecord record;
    if (options.show_clear) {
        record.LoadClearList(search.folder);
    }
    const CChartFinder& finder = search.finder;
    const std::int32_t total = finder.GetSize();
    std::optional<ChartReadAhead> read_ahead;
    if (readers > 0 && total > 0) {
        read_ahead.emplace(finder, readers, options.hashes);
    }
    result.rows.reserve(static_cast<std::size_t>(total));
    for (std::int32_t i = 0; i < total; ++i) {
        if (observer.progress && !observer.progress(i, total)) {
            result.outcome = RunOutcome::kStopped;
            return result;
        }
        const ChartEntry& entry = finder.GetAt(i);
        if (read_ahead) {
            record.ApplyChart(entry, read_ahead->Take(i));
        } else {
            record.ReadChart(entry, options.hashes);
        }
        if (options.show_clear) {
            record.MarkClear(search.folder.text);
        }
        result.rows.push_back(record.TakeRow());
    }
    result.missing_fields = record.GetErrorCount();
    if (observer.progress) {
        observer.progress(total, total);
    }
    return result;
}

Text WritePage(const ListResult& list) {
    return WritePage(list.rows, list.page);
}

Text ListStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("解析エラー　　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
