// One chart of a list run, as data: where it is, what its header says, its
// clear mark. Every output (the page and any other) is written from rows.
#pragma once

#include <optional>

#include "charts/chart_digest.h"
#include "charts/chart_entry.h"
#include "charts/chart_header.h"

namespace korvel {

enum class ClearMark {
    kNone,        // the run did not look at the clear list
    kCleared,     // "○": a line of the clear list names the chart
    kNotCleared,  // "×"
};

struct ChartRow {
    ChartEntry entry;
    // The four values as read (text, unescaped), which of them the chart
    // lacks, and its encoding.
    ChartHeader header;
    ClearMark clear = ClearMark::kNone;
    std::optional<ChartHashes> hashes;  // where the run was asked for them
};

}  // namespace korvel
