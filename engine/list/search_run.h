// The search: what the "検索" button and korvel-list do before a list run.
#pragma once

#include <cstdint>
#include <vector>

#include "charts/chart_finder.h"
#include "fs/file_system.h"
#include "list/run_outcome.h"
#include "text/sjis_text.h"

namespace korvel {

struct SearchOptions {
    bool subfolders = false;   // every subfolder instead of the juke layout
    bool all_formats = false;  // .bme, .bml and .pms charts besides .bms
};

// A search, as the list run takes it: what was searched and what was found.
struct SearchResult {
    RunOutcome outcome = RunOutcome::kDone;
    fs::FolderPath folder;            // the search folder
    SearchOptions options;            // its layout and chart formats
    std::vector<ChartEntry> entries;  // the charts found, in list order
};

// Scans `folder` in the all-subfolders layout when `options.subfolders`, else
// in the juke layout, and gathers the "TOP DIRECTORY" entries to the front.
// The outcome is kStopped when `observer` stopped the scan. Throws FileError
// as FindCharts does.
SearchResult RunSearch(const fs::FolderPath& folder, const SearchOptions& options,
                       const ScanObserver& observer = {});

// "検索ファイル　：　" followed by `count` in decimal: the status of a search.
Text SearchStatusText(std::int32_t count);

// Whether `folder` holds charts of `options`' formats that the juke layout
// does not list because they lie too high: in `folder` itself, as in a song
// folder given in place of the collection. A first try on such a folder
// finds nothing, and the every-subfolder layout finds them. The look goes
// no deeper than the juke layout's first level and stops at the first
// chart; a folder that cannot be read counts as none.
bool HoldsChartsOfItsOwn(const fs::FolderPath& folder, const SearchOptions& options);

// What the window adds to the status of a search that found nothing in a
// folder that HoldsChartsOfItsOwn.
Text SubfoldersHintText();

}  // namespace korvel
