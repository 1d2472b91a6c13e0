// The search: what the "検索" button and korvel-list do before a list run.
#pragma once

#include <cstdint>

#include "chart_finder.h"
#include "list_run.h"
#include "sjis_text.h"

namespace korvel {

struct SearchOptions {
    bool subfolders = false;   // every subfolder instead of the juke layout
    bool all_formats = false;  // .bme, .bml and .pms charts besides .bms
};

// Resets `finder`, scans `folder` in the all-subfolders layout when
// `options.subfolders`, else in the juke layout, gathers the "TOP DIRECTORY"
// entries to the front and sets `status` to "検索ファイル　：　" + count.
// Returns kStopped, leaving `status` as it was, when `observer` stopped the
// scan. Throws FileError as CChartFinder::Scan does.
RunResult RunSearch(CChartFinder& finder, const Text& folder, const SearchOptions& options,
                    Text& status, const ScanObserver& observer = {});

// "検索ファイル　：　" followed by `count` in decimal.
Text SearchStatusText(std::int32_t count);

}  // namespace korvel
