// The finder: the charts below a search folder, in one of two layouts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_entry.h"
#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel {

// The extensions of the charts the finder lists, in lower case.
using ChartExtensions = std::vector<std::string>;
// BMS charts only.
const ChartExtensions& BmsExtensions();
// Every chart format with the BMS header lines: "bms", "bme", "bml", "pms".
const ChartExtensions& AllChartExtensions();

// A folder the scan passed over.
struct SkippedFolder {
    enum class Reason {
        kUnreadable,         // it could not be opened or listed; os_error tells why
        kLinkLoop,           // a link leads back into a folder being scanned
        kAlreadyScanned,     // the scan entered the same folder by another path
        kLinkWithin,         // a link to a folder inside the search folder, scanned where it is
        kVirtualFileSystem,  // it shows the system itself (proc, sysfs...)
    };
    Reason reason = Reason::kUnreadable;
    Text path;  // its text path
    int os_error = 0;
};

// What the finder tells its caller while it scans. Both are optional.
struct ScanObserver {
    // Each folder passed over, when it is passed over.
    std::function<void(const SkippedFolder&)> skipped;
    // The number of charts found so far, after each folder; returning false
    // stops the scan there.
    std::function<bool(std::int32_t found)> progress;
};

// Which level of which layout a folder is scanned as.
enum class ScanMode {
    kJukeSearchFolder,  // juke layout, the search folder: its folders are first-level ones
    kAllSubfolders,     // every folder at any depth: charts as plain paths
    kJukeFirstLevel,    // charts as "TOP DIRECTORY" entries; its folders are song folders
    kJukeSongFolder,    // charts as entries of the first-level folder's juke
};

// What a scan looks for.
struct FindOptions {
    ScanMode mode = ScanMode::kAllSubfolders;
    ChartExtensions extensions = BmsExtensions();
};

// The charts a scan found, in the order it found them.
struct FoundCharts {
    std::vector<ChartEntry> entries;
    bool stopped = false;  // the observer stopped the scan: the entries are a part only
};

// Scans `folder` as `options` say and returns the charts it finds, each with
// its identity on disk as its folder was listed (where the system tells it).
// Each folder's folders and charts are taken in the order of their names
// (see NameOrder), so the same collection gives the same entries on every
// machine. The tree may be of any depth: the scan keeps its own stack.
// Each folder is entered once and where it really is: a link to a folder
// inside `folder` is not followed (that folder is scanned at its own place,
// in its own layout level), and a folder outside that links lead to is
// entered through the first of them in that order; a folder of a virtual
// file system is never entered. A folder
// below `folder` that refuses access or is gone adds nothing and is
// reported to `observer`, as is each folder not entered. An empty
// `folder` finds nothing.
// Throws FileError naming `folder` as typed when it does not exist (file
// not found), is no folder (bad path) or cannot be opened or listed (its
// cause); and naming the folder met when the system has no descriptor or
// memory left to open one: charts are never lost without a word.
FoundCharts FindCharts(const fs::FolderPath& folder, const FindOptions& options,
                       const ScanObserver& observer = {});

// Moves the "TOP DIRECTORY" entries of `entries` to the front, in the
// reverse of the order they were found; the others follow in found order.
void GatherTopDirectory(std::vector<ChartEntry>& entries);

// True when text name `a` comes before text name `b`: byte by byte after
// one-byte a-z are taken as A-Z (a second byte is never folded); names
// equal that way by their bytes.
bool NameOrder(TextView a, TextView b);

}  // namespace korvel
