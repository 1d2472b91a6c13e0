#include "list/list_run.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cache/result_cache.h"
#include "charts/chart_read_ahead.h"
#include "charts/chart_reading.h"
#include "charts/needed_files.h"
#include "fs/file_system.h"
#include "text/cp932_codec.h"

namespace korvel {

namespace {

// How many readers to start for `to_read`: `readers` keep as many reads in
// flight for a disk to answer; but where the charts are in the page cache
// already (a sample of them tells), reading is work for the processors
// alone, and readers beyond two for each of them only take turns.
unsigned ReadersFor(const ChartReadAhead::EntryAt& entry_at,
                    const std::vector<std::int32_t>& to_read, unsigned readers) {
    constexpr std::size_t kSample = 8;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    if (readers <= 2 * processors || to_read.empty()) {
        return readers;
    }
    const std::size_t step = std::max<std::size_t>(1, to_read.size() / kSample);
    for (std::size_t i = 0; i < to_read.size(); i += step) {
        if (!fs::IsInPageCache(entry_at(static_cast<std::size_t>(to_read[i])).native)) {
            return readers;
        }
    }
    return 2 * processors;
}

}  // namespace

ListInputs ReadListInputs(const fs::FolderPath& folder, const ListOptions& options) {
    ListInputs inputs;
    if (options.show_clear) {
        inputs.clear_list = ClearList::Load(folder);
    }
    if (options.use_cache) {
        inputs.cache = ResultCache::ForFolder(folder.native);
    }
    return inputs;
}

ListInputsAhead::ListInputsAhead(fs::FolderPath folder, ListOptions options)
    : m_folder(std::move(folder)), m_options(options) {
    const bool anything_to_read = m_options.show_clear || m_options.use_cache;
    if (!anything_to_read || !fs::HasDescriptorsToSpare()) {
        return;
    }
    m_started = m_thread.Start([this] {
        try {
            m_inputs = ReadListInputs(m_folder, m_options);
        } catch (...) {
            m_failed = true;
        }
    });
}

ListInputs ListInputsAhead::Take() {
    if (!m_started) {
        return ReadListInputs(m_folder, m_options);
    }
    m_thread.Join();
    if (m_failed) {
        return ReadListInputs(m_folder, m_options);
    }
    return std::move(*m_inputs);
}

ListResult RunList(const SearchResult& search, const ListOptions& options,
                   const ListObserver& observer, unsigned readers) {
    return RunList(search, options, ReadListInputs(search.folder, options), observer, readers);
}

namespace {

// The list run of the charts `entries` found in `folder`. Where `Entries` is
// not const, the entries move into their rows before the run and their
// vector goes, so that a collection is held once, not twice; the readers
// ahead then find each entry in its row, whose other members are filled only
// once that chart's reading is taken.
template <typename Entries>
ListResult ListEntries(const fs::FolderPath& folder, Entries& entries, const ListOptions& options,
                       ListInputs inputs, const ListObserver& observer, unsigned readers) {
    constexpr bool kTakeEntries = !std::is_const_v<Entries>;
    ListResult result;
    result.folder = folder;

    const ClearList clear_list =
        inputs.clear_list ? std::move(*inputs.clear_list) : ClearList(folder.text);
    const auto total = static_cast<std::int32_t>(entries.size());
    if constexpr (kTakeEntries) {
        result.rows.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            result.rows[i].entry = std::move(entries[i]);
        }
        std::vector<ChartEntry>().swap(entries);
    } else {
        result.rows.reserve(entries.size());
    }
    const ChartReadAhead::EntryAt entry_at = [&](std::size_t i) -> const ChartEntry& {
        if constexpr (kTakeEntries) {
            return result.rows[i].entry;
        } else {
            return entries[i];
        }
    };
    // The charts the cache gives, in entry order; the others are read, ahead
    // of the rows. A result given leaves the queue as its row is made.
    ResultCache& cache = inputs.cache;
    std::vector<bool> given(static_cast<std::size_t>(total), false);
    std::deque<ResultCache::Result> results_given;
    std::vector<std::int32_t> to_read;
    // Where a file system keeps no change time, a chart rewritten with its
    // modification time put back keeps its identity: the cache is not used
    // for its charts. Asked once for each device, not for each chart.
    std::unordered_map<std::uint64_t, bool> change_time_kept;
    const auto trusted = [&](const fs::FileIdentity& identity, const fs::NativeString& native) {
        const auto [at, added] = change_time_kept.try_emplace(identity.device, false);
        if (added) {
            at->second = fs::ChangeTimeIsKept(native);
        }
        return at->second;
    };
    for (std::int32_t i = 0; i < total; ++i) {
        std::optional<ResultCache::Result> found;
        if (options.use_cache) {
            const ChartEntry& entry = entry_at(static_cast<std::size_t>(i));
            const std::optional<fs::FileIdentity> identity =
                options.trust_listed_identities && entry.identity ? entry.identity
                                                                  : fs::IdentityOf(entry.native);
            if (identity && trusted(*identity, entry.native)) {
                found = cache.Find(entry.native, *identity, options.hashes, options.details);
            }
        }
        if (found) {
            given[static_cast<std::size_t>(i)] = true;
            results_given.push_back(std::move(*found));
        } else {
            to_read.push_back(i);
        }
    }
    // A result is kept only from a chart unchanged since it was looked up
    // until it was read to its end.
    ReadingWants wants;
    wants.hashes = options.hashes;
    wants.details = options.details;
    if (options.use_cache) {
        wants.identity = options.trust_listed_identities ? IdentityCheck::kSinceListing
                                                         : IdentityCheck::kSinceOpening;
    }
    std::optional<ChartReadAhead> read_ahead;
    if (readers > 0 && !to_read.empty()) {
        read_ahead.emplace(entry_at, to_read, ReadersFor(entry_at, to_read, readers), wants);
    }
    // Missing files are looked for each run, cached charts' too: they depend
    // on what their folders hold now, which no chart's identity tells.
    NeededFiles needed_files;
    std::int32_t next_read = 0;
    for (std::int32_t i = 0; i < total; ++i) {
        if (observer.progress && !observer.progress(i, total)) {
            result.outcome = RunOutcome::kStopped;
            result.rows.resize(static_cast<std::size_t>(i));
            return result;
        }
        const ChartEntry& entry = entry_at(static_cast<std::size_t>(i));
        ChartReading reading;
        if (given[static_cast<std::size_t>(i)]) {
            reading.header = std::move(results_given.front().header);
            reading.hashes = results_given.front().hashes;
            reading.details = std::move(results_given.front().details);
            reading.used_files = std::move(results_given.front().used_files);
            results_given.pop_front();
        } else {
            reading = read_ahead ? read_ahead->Take(next_read) : ReadChartAt(entry, wants);
            ++next_read;
            if (reading.identity && trusted(*reading.identity, entry.native)) {
                cache.Keep(entry.native, *reading.identity,
                           ResultCache::Result{reading.header, reading.hashes, reading.details,
                                               reading.used_files});
            }
        }
        if constexpr (!kTakeEntries) {
            result.rows.emplace_back().entry = entry;
        }
        ChartRow& row = result.rows[static_cast<std::size_t>(i)];
        if (options.show_clear) {
            row.clear = clear_list.MarkOf(entry.path);
        }
        row.header = std::move(reading.header);
        row.hashes = reading.hashes;
        if (options.details && reading.details) {
            reading.details->missing_files =
                needed_files.MissingOf(entry.native, reading.used_files);
            row.details = RowDetails(*reading.details);
        }
        for (const bool found : row.header.found) {
            result.missing_fields += found ? 0 : 1;
        }
    }
    // A cache that cannot be written costs the next run time, not this one.
    cache.Save();
    if (observer.progress) {
        observer.progress(total, total);
    }
    return result;
}

}  // namespace

ListResult RunList(const SearchResult& search, const ListOptions& options, ListInputs inputs,
                   const ListObserver& observer, unsigned readers) {
    return ListEntries(search.folder, search.entries, options, std::move(inputs), observer,
                       readers);
}

ListResult RunList(SearchResult&& search, const ListOptions& options, ListInputs inputs,
                   const ListObserver& observer, unsigned readers) {
    return ListEntries(search.folder, search.entries, options, std::move(inputs), observer,
                       readers);
}

Text ListStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("解析エラー　　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
