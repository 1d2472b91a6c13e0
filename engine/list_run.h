// The list run: the entries of the last search become the list page.
#pragma once

#include <cstdint>
#include <functional>

#include "chart_finder.h"
#include "sjis_text.h"

namespace korvel {

struct ListOptions {
    bool subfolders = false;  // the search used the all-subfolders layout
    bool show_clear = false;  // add the CLEAR column from the folder's clear.dat
    bool by_juke = false;     // one table per juke, under a heading
};

// Called now and then while charts are read: charts done, charts in all.
using ListProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// Builds the page from `finder`'s entries into `page` and sets `status` to
// "解析エラー　　：　" + the number of missing fields; the finder is reset (its
// entries are used up). `folder` is the search folder box text, read for the
// clear list only when `options.show_clear`.
// Throws FileError when clear.dat or a chart cannot be read: `page` then keeps
// what was appended, the finder its entries, and `status` is left unchanged.
void RunList(const ListOptions& options, const Text& folder, CChartFinder& finder, Text& page,
             Text& status, const ListProgress& progress = {});

// "解析エラー　　：　" followed by `count` in decimal.
Text ListStatusText(std::int32_t count);

}  // namespace korvel
