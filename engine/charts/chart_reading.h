// One chart read once: its header and, where an output needs them, the
// digests of all its bytes.
//
// The digests are taken from the very bytes the header reader reads, as it
// reads them; where the header reader stops before the end of the file (at
// the 0x1A that ends a chart's text), the rest is read on to the end for the
// digests alone. So every byte of the file is read once and hashed once.
#pragma once

#include <optional>
#include <vector>

#include "charts/chart_details.h"
#include "charts/chart_digest.h"
#include "charts/chart_entry.h"
#include "charts/chart_header.h"
#include "fs/file_system.h"
#include "text/byte_source.h"

namespace korvel {

struct ChartReading {
    ChartHeader header;
    std::optional<ChartHashes> hashes;  // where asked for
    // Where asked for, the identity the file had all through the read:
    // nothing where the system does not tell it, or where the file changed
    // while it was read.
    std::optional<fs::FileIdentity> identity;
    // Where asked for: what the chart is (its missing_files left empty), and
    // the files it uses (#WAVxx and #BMPxx its channels name, #STAGEFILE,
    // #BANNER, #BACKBMP), relative to its folder, as CP932 text like the
    // header's values, each once.
    std::optional<ChartDetails> details;
    std::vector<Text> used_files;
};

// What ReadChartAt takes for a chart's identity before its read, which the
// one after must equal for the reading to have an identity.
enum class IdentityCheck {
    kNone,          // no identity: nobody keeps this reading
    kSinceListing,  // the entry's own, from the listing (else as for kSinceOpening)
    kSinceOpening,  // the file's, as it is opened
};

// What a reading gives besides the header.
struct ReadingWants {
    bool hashes = false;   // the digests of all the chart's bytes
    bool details = false;  // ChartReading::details and used_files
    IdentityCheck identity = IdentityCheck::kNone;
};

// Reads the chart `source` gives (ReadChartHeader), with the digests of all
// its bytes when `with_hashes`. Throws FileError when `source` does.
ChartReading ReadChartFile(ByteSource& source, bool with_hashes);

// The same, with the digests and the details as `wants` asks (its identity
// is ReadChartAt's business); `name`, the chart's path or file name, tells
// a .pms chart (ChartBodyReader). The details come from the same one pass.
ChartReading ReadChartFile(ByteSource& source, const ReadingWants& wants, TextView name);

// Opens the chart of `entry` at its native path and reads it (ReadChartFile)
// with what `wants` asks for. Where the path leads to no regular file of a
// real file system (fs::InputFile::NoFile), the chart is passed over: its
// header says so, and there are no digests and no identity, so that no cache
// keeps it. Throws FileError naming the entry's path when it cannot be opened
// or read.
ChartReading ReadChartAt(const ChartEntry& entry, ReadingWants wants);

}  // namespace korvel
