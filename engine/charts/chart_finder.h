// CChartFinder: finds the charts below a search folder in one of two layouts.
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

class CChartFinder {
public:
    // Which level of which layout a scan works on.
    enum ScanMode {
        kJukeSearchFolder = 0,  // juke layout, the search folder: subfolders in mode 2
        kAllSubfolders = 1,     // every folder at any depth: charts as plain paths
        kJukeFirstLevel = 2,    // charts as "TOP DIRECTORY" entries, subfolders in mode 3
        kJukeSongFolder = 3,    // charts as entries of the first-level folder's juke
    };

    // Forgets every entry.
    void Reset();

    // The chart extensions of the following scans; "bms" alone at first.
    void SetExtensions(ChartExtensions extensions) { m_extensions = std::move(extensions); }

    // Whether the following scans take each chart's identity on disk as they
    // find it (ChartEntry::identity): cheaper there than by its path later,
    // for a list run that follows at once. Off at first.
    void SetIdentities(bool identities) { m_identities = identities; }

    // Scans `folder` in `mode` and appends the charts it finds.
    // Each folder's folders and charts are taken in the order of their names
    // (see NameOrder), so the same collection gives the same entries on every
    // machine. The tree may be of any depth: the scan keeps its own stack.
    // Each folder is entered once, wherever the links that lead to it stand
    // (a folder linked from two places is listed under the first in that
    // order); a folder of a virtual file system is never entered. A folder
    // below `folder` that refuses access or is gone adds nothing and is
    // reported to `observer`, as is each folder not entered. An empty
    // `folder` finds nothing. Returns false when `observer` stopped the scan.
    // Throws FileError naming `folder` as typed when it does not exist (file
    // not found), is no folder (bad path) or cannot be opened or listed (its
    // cause); and naming the folder met when the system has no descriptor or
    // memory left to open one: charts are never lost without a word.
    bool Scan(const fs::FolderPath& folder, ScanMode mode, const ScanObserver& observer = {});

    // Moves the "TOP DIRECTORY" entries to the front, in the reverse of the
    // order they were found; the others follow in found order.
    void GatherTopDirectory();

    // Number of entries found since the last Reset.
    std::int32_t GetCount() const { return m_nCount; }
    // Number of entries held (equal to GetCount).
    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_entries.size()); }
    // Entry `index`, 0 <= `index` < GetSize().
    const ChartEntry& GetAt(std::int32_t index) const {
        return m_entries[static_cast<std::size_t>(index)];
    }

    // True when text name `a` comes before text name `b`: byte by byte after
    // one-byte a-z are taken as A-Z (a second byte is never folded); names
    // equal that way by their bytes.
    static bool NameOrder(TextView a, TextView b);

private:
    struct Walk;

    std::int32_t m_nCount = 0;
    std::vector<ChartEntry> m_entries;
    ChartExtensions m_extensions = BmsExtensions();
    bool m_identities = false;
};

}  // namespace korvel
