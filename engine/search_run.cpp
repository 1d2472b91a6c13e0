/*
 * Drives one search on the caller's finder and words its result; a stopped scan returns before the
 * entries are gathered or the status is set.
 */
#include "search_run.h"

#include "cp932_codec.h"

namespace korvel {

RunResult RunSearch(CChartFinder& finder, const Text& folder, const SearchOptions& options,
                    Text& status, const ScanObserver& observer) {
    finder.Reset();
    finder.SetExtensions(options.all_formats ? AllChartExtensions() : BmsExtensions());
    const CChartFinder::ScanMode mode =
        options.subfolders ? CChartFinder::kAllSubfolders : CChartFinder::kJukeSearchFolder;
    if (!finder.Scan(folder, mode, observer)) {
        return RunResult::kStopped;
    }
    finder.GatherTopDirectory();
    status = SearchStatusText(finder.GetCount());
    return RunResult::kDone;
}

Text SearchStatusText(std::int32_t count) {
    // Converted on the first call and kept, so later calls only append the number.
    static const Text label = cp932::FromUtf8Literal("検索ファイル　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
