// What the tests may change of reading a table: the limits of a fetch, the
// fetcher, where copies are kept and the clock. Never the command line's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "fs/file_system.h"
#include "tables/table_fetcher.h"
#include "tables/table_reading.h"

namespace korvel {

struct TableReadSettings {
    FetchLimits limits;
    // The system's fetcher when none.
    TableFetcher* fetcher = nullptr;
    // The folder of the kept copies; $XDG_CACHE_HOME/korvel/tables when none
    // (nothing kept when there is no cache folder).
    std::optional<fs::NativeString> kept_folder;
    // Seconds since 1970 (UTC); the system's clock when none.
    std::function<std::int64_t()> now;
};

DifficultyTable ReadDifficultyTable(const std::string& source, const TableReadOptions& options,
                                    const TableReadSettings& settings);

}  // namespace korvel
