#include "list/search_run.h"

#include "text/cp932_codec.h"

namespace korvel {

SearchResult RunSearch(const fs::FolderPath& folder, const SearchOptions& options,
                       const ScanObserver& observer) {
    SearchResult result;
    result.folder = folder;
    result.options = options;
    CChartFinder& finder = result.finder;
    finder.Reset();
    finder.SetExtensions(options.all_formats ? AllChartExtensions() : BmsExtensions());
    finder.SetIdentities(options.identities);
    const CChartFinder::ScanMode mode =
        options.subfolders ? CChartFinder::kAllSubfolders : CChartFinder::kJukeSearchFolder;
    if (!finder.Scan(folder, mode, observer)) {
        result.outcome = RunOutcome::kStopped;
        return result;
    }
    finder.GatherTopDirectory();
    return result;
}

Text SearchStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("検索ファイル　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
