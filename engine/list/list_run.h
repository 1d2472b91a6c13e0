// The list run: the charts of a search become rows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cache/result_cache.h"
#include "fs/file_system.h"
#include "fs/small_stack_thread.h"
#include "list/chart_row.h"
#include "list/clear_list.h"
#include "list/run_outcome.h"
#include "list/search_run.h"
#include "text/sjis_text.h"

namespace korvel {

struct ListOptions {
    bool show_clear = false;  // clear marks from the search folder's clear.dat
    bool by_juke = false;     // one table per juke, under a heading
    bool hashes = false;      // the MD5 and SHA-256 of every chart's bytes
    // Take the results of charts unchanged since an earlier run from the
    // result cache (cache/result_cache.h), and keep this run's there.
    bool use_cache = false;
    // Look the charts up in the cache by the identities the search took as
    // it listed their folders: for a run that follows its search at once
    // (korvel-list). A run that may come long after its search (the window)
    // takes each chart's identity again, or a chart changed meanwhile would
    // be given its old result.
    bool trust_listed_identities = false;
    // What every chart is (ChartRow::details), with the files it needs that
    // its folder lacks (charts/needed_files.h).
    bool details = false;
};

// What the caller of a list run sees of it while it works; called on the
// run's own thread.
struct ListObserver {
    // Charts done and charts in all, after every chart; returning false stops
    // the run before the next one.
    std::function<bool(std::int32_t done, std::int32_t total)> progress;
};

struct ListResult {
    RunOutcome outcome = RunOutcome::kDone;
    std::vector<ChartRow> rows;  // one per chart of the search, in its order
    std::int32_t missing_fields = 0;
    fs::FolderPath folder;  // the search folder the rows come from
};

// Threads that read charts ahead of a list run (charts/chart_read_ahead.h):
// enough reads in flight for a disk to answer several at once.
inline constexpr unsigned kDefaultReaders = 16;

// What a list run reads of the search folder besides its charts: the clear
// list where the run shows clear marks, the result cache where it uses one.
// Neither depends on the walk, so they can be read while it goes on.
struct ListInputs {
    std::optional<ClearList> clear_list;
    ResultCache cache;
};

// The ListInputs of search folder `folder` for a run with `options`. Throws
// FileError when clear.dat cannot be read.
ListInputs ReadListInputs(const fs::FolderPath& folder, const ListOptions& options);

// Reads ListInputs on a thread of its own from the start, or when they are
// taken: where the system gives no thread, or few descriptors (the walk then
// needs every one). A read that failed beside the walk, which may have held
// every descriptor then, is tried again when taken.
class ListInputsAhead {
public:
    ListInputsAhead(fs::FolderPath folder, ListOptions options);
    ListInputsAhead(const ListInputsAhead&) = delete;
    ListInputsAhead& operator=(const ListInputsAhead&) = delete;
    // What was read, waiting for it; once. Throws what ReadListInputs throws.
    ListInputs Take();

private:
    const fs::FolderPath m_folder;
    const ListOptions m_options;
    std::optional<ListInputs> m_inputs;
    bool m_failed = false;
    fs::SmallStackThread m_thread;
    bool m_started = false;
};

// Reads every chart `search` found into a row, with its clear mark from the
// search folder's clear.dat when `options.show_clear`, the digests of its
// bytes when `options.hashes` and its details when `options.details`. The search is left as
// it is, so a second run lists the same charts again. Charts are read by
// `readers` threads ahead of the rows; 0 reads each one on the calling thread
// when its row is due. The rows are the same either way.
// Throws FileError when clear.dat or a chart cannot be read.
ListResult RunList(const SearchResult& search, const ListOptions& options,
                   const ListObserver& observer = {}, unsigned readers = kDefaultReaders);
// The same with `inputs`, read for the search's folder and `options`.
ListResult RunList(const SearchResult& search, const ListOptions& options, ListInputs inputs,
                   const ListObserver& observer = {}, unsigned readers = kDefaultReaders);
// The same, moving the search's entries into the rows rather than copying
// them: for a caller that lists a search once, so the collection is held
// once. The search is used up.
ListResult RunList(SearchResult&& search, const ListOptions& options, ListInputs inputs,
                   const ListObserver& observer = {}, unsigned readers = kDefaultReaders);

// "解析エラー　　：　" followed by `count` in decimal: the status of a list run.
Text ListStatusText(std::int32_t count);

}  // namespace korvel
