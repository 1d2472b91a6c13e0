// The search: what the "検索" button and korvel-list do before a list run.
#pragma once

#include <cstdint>

#include "chart_finder.h"
#include "sjis_text.h"

namespace korvel {

// Resets `finder`, scans `folder` in the all-subfolders layout when
// `subfolders`, else in the juke layout, and gathers the "TOP DIRECTORY"
// entries to the front. Returns the status text "検索ファイル　：　" + count.
Text RunSearch(CChartFinder& finder, const Text& folder, bool subfolders);

// "検索ファイル　：　" followed by `count` in decimal.
Text SearchStatusText(std::int32_t count);

}  // namespace korvel
