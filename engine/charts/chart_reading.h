// One chart read once: its header and, where an output needs them, the
// digests of all its bytes.
//
// The digests are taken from the very bytes the header reader reads, as it
// reads them; where the header reader stops before the end of the file (at
// the 0x1A that ends a chart's text), the rest is read on to the end for the
// digests alone. So every byte of the file is read once and hashed once.
#pragma once

#include <optional>

#include "charts/chart_digest.h"
#include "charts/chart_entry.h"
#include "charts/chart_header.h"
#include "fs/file_system.h"
#include "text/byte_source.h"

namespace korvel {

struct ChartReading {
    ChartHeader header;
    std::optional<ChartHashes> hashes;  // with `with_hashes` only
    // The identity of the file that was read, where the system tells it.
    std::optional<fs::FileIdentity> identity;
};

// Reads the chart `source` gives (ReadChartHeader), with the digests of all
// its bytes when `with_hashes`. Throws FileError when `source` does.
ChartReading ReadChartFile(ByteSource& source, bool with_hashes);

// Opens the chart of `entry` at its native path and reads it (ReadChartFile),
// with the identity of the file read. Where the path leads to no regular file
// of a real file system (fs::InputFile::NoFile), the chart is passed over:
// its header says so, and there are no digests and no identity, so that no
// cache keeps it. Throws FileError naming the entry's path when it cannot be
// opened or read.
ChartReading ReadChartAt(const ChartEntry& entry, bool with_hashes);

}  // namespace korvel
