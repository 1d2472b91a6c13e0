#include "list/search_run.h"

#include <utility>

#include "text/cp932_codec.h"

namespace korvel {

SearchResult RunSearch(const fs::FolderPath& folder, const SearchOptions& options,
                       const ScanObserver& observer) {
    SearchResult result;
    result.folder = folder;
    result.options = options;
    FindOptions find;
    find.mode = options.subfolders ? ScanMode::kAllSubfolders : ScanMode::kJukeSearchFolder;
    find.extensions = options.all_formats ? AllChartExtensions() : BmsExtensions();
    FoundCharts found = FindCharts(folder, find, observer);
    if (found.stopped) {
        result.outcome = RunOutcome::kStopped;
        return result;
    }
    result.entries = std::move(found.entries);
    GatherTopDirectory(result.entries);
    return result;
}

Text SearchStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("検索ファイル　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
