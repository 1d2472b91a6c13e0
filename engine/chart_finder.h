// CChartFinder: finds the charts below a search folder in one of two layouts.
#pragma once

#include <cstdint>
#include <vector>

#include "file_system.h"
#include "sjis_text.h"

namespace korvel {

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

    // Scans `folder` (a text path, relative ones taken against the working
    // folder) in `mode` and appends the charts it finds, in the order the file
    // system lists them. A folder that cannot be opened adds nothing.
    void Scan(const Text& folder, ScanMode mode);

    // Moves the "TOP DIRECTORY" entries to the front, in the reverse of the
    // order they were found; the others follow in found order.
    void GatherTopDirectory();

    // Number of entries found since the last Reset.
    std::int32_t GetCount() const { return m_nCount; }
    // Number of entries held (equal to GetCount).
    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_entries.size()); }
    // A copy of entry `index`, 0 <= `index` < GetSize().
    Text GetAt(std::int32_t index) const { return m_entries[static_cast<std::size_t>(index)]; }

private:
    struct ScanState;
    void ScanFolder(fs::Folder& folder, const Text& path, ScanMode mode, TextView juke,
                    ScanState& state);

    std::int32_t m_nCount = 0;
    std::vector<Text> m_entries;
};

}  // namespace korvel
