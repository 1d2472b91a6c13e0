/*
 * Turns a folder and two options into a chart search. The options pick the scan layout and the
 * chart extensions, FindCharts does the scan, and its entries are moved into the result. A
 * separate, shallower scan answers whether the folder holds charts too high for the juke layout.
 */
#include "list/search_run.h"

#include <utility>

#include "fs/file_error.h"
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
        // Entries found before the stop are left out, so a stopped result carries only its folder,
        // options and outcome.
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

bool HoldsChartsOfItsOwn(const fs::FolderPath& folder, const SearchOptions& options) {
    FindOptions find;
    // The search folder looked at as a juke's folder: its own charts, and
    // those of its folders as song folders.
    find.mode = ScanMode::kJukeFirstLevel;
    find.extensions = options.all_formats ? AllChartExtensions() : BmsExtensions();
    ScanObserver observer;
    // Returns false once the count leaves 0, which ends the scan early. The result below is
    // therefore judged by its entries, not by `stopped`.
    observer.progress = [](std::int32_t found) { return found == 0; };
    try {
        const FoundCharts found = FindCharts(folder, find, observer);
        return !found.entries.empty();
    } catch (const FileError&) {
        return false;
    }
}

Text SubfoldersHintText() {
    return cp932::FromUtf8Literal("（直下の譜面は「サブフォルダも検索」で）");
}

}  // namespace korvel
