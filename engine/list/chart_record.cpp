/*
 * Fills the current row one chart at a time: both reading paths end in the ApplyChart that takes a
 * ChartReading, which replaces the row's entry, header, hashes and mark and adds to the running
 * error count. MarkClear works on that row, so it comes after.
 */
#include "list/chart_record.h"

#include <algorithm>
#include <utility>

namespace korvel {

Text CChartRecord::ReadChart(const ChartEntry& entry, bool with_hashes) {
    return ApplyChart(entry, ReadChartAt(entry, with_hashes));
}

Text CChartRecord::ApplyChart(const ChartEntry& entry, ChartHeader header) {
    ChartReading reading;
    reading.header = std::move(header);
    return ApplyChart(entry, std::move(reading));
}

Text CChartRecord::ApplyChart(const ChartEntry& entry, ChartReading reading) {
    m_row.entry = entry;
    m_row.header = std::move(reading.header);
    m_row.hashes = std::move(reading.hashes);
    // Otherwise the previous chart's mark would stay on this row until MarkClear runs.
    m_row.clear = ClearMark::kNone;
    for (const bool found : m_row.header.found) {
        m_nErrors += found ? 0 : 1;
    }
    return m_row.entry.juke;
}

void CChartRecord::MarkClear(TextView folder) {
    // The same folder for every chart of a run: its length is taken once.
    if (!m_clearFolder || *m_clearFolder != folder) {
        m_clearFolder = Text(folder);
        m_relativeStart = RelativePathStart(folder);
    }
    const TextView path = m_row.entry.path;
    // Clamped because substr throws on a start past the end.
    m_row.clear = m_clearList.IsCleared(path.substr(std::min(m_relativeStart, path.size())))
                      ? ClearMark::kCleared
                      : ClearMark::kNotCleared;
}

}  // namespace korvel
