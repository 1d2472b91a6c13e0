// The list run: the entries of the last search become the list page.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "chart_finder.h"
#include "sjis_text.h"

namespace korvel {

struct ListOptions {
    bool subfolders = false;  // the search used the all-subfolders layout
    bool show_clear = false;  // add the CLEAR column from the folder's clear.dat
    bool by_juke = false;     // one table per juke, under a heading
};

// What the caller of a list run sees of it. Both are optional and are called
// on the run's own thread.
struct ListObserver {
    // Charts done and charts in all, after every chart; returning false stops
    // the run before the next one.
    std::function<bool(std::int32_t done, std::int32_t total)> progress;
    // Each chart with missing fields (its text path), and the keys it lacks.
    std::function<void(const Text& path, const std::vector<TextView>& keys)> missing;
};

enum class RunResult { kDone, kStopped };

// Threads that read charts ahead of a list run (chart_read_ahead.h): enough
// reads in flight for a disk to answer several at once.
inline constexpr unsigned kDefaultReaders = 16;

// The first line of every page: it names the page's encoding, so that no
// browser has to guess it.
inline constexpr TextView kPageFirstLine =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
    "<title>KORVEL</title></head>";

// Builds the page from `finder`'s entries into `page` and sets `status` to
// "解析エラー　　：　" + the number of missing fields. The finder keeps its
// entries, so a second run lists the same charts again. `folder` is the
// search folder box text, read for the clear list only when
// `options.show_clear`. Charts are read by `readers` threads ahead of the
// page; 0 reads each one on the calling thread when its row is due. The page
// is the same bytes either way.
// Throws FileError when clear.dat or a chart cannot be read: `page` then
// holds what was appended before the failing chart and `status` is left
// unchanged, as after a stopped run (kStopped).
RunResult RunList(const ListOptions& options, const Text& folder, const CChartFinder& finder,
                  Text& page, Text& status, const ListObserver& observer = {},
                  unsigned readers = kDefaultReaders);

// "解析エラー　　：　" followed by `count` in decimal.
Text ListStatusText(std::int32_t count);

}  // namespace korvel
