// CChartRecord: one chart at a time on its way to a row. It reads the chart's
// header, counts the fields missing over a whole list run and sets the clear
// mark; the table pieces of the page come from the page writer.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "charts/chart_entry.h"
#include "charts/chart_header.h"
#include "charts/chart_reading.h"
#include "fs/file_system.h"
#include "list/chart_row.h"
#include "list/clear_list.h"
#include "text/sjis_text.h"

namespace korvel {

class CChartRecord {
public:
    // Reads the chart of `entry` once (charts/chart_reading.h), opened at its
    // native path, into the current row, with the digests of its bytes when
    // `with_hashes`. Returns the entry's juke name. Throws FileError naming
    // the entry's path when the chart cannot be opened or read; the row then
    // keeps what it held.
    Text ReadChart(const ChartEntry& entry, bool with_hashes = false);
    // ReadChart for a chart whose header was read already.
    Text ApplyChart(const ChartEntry& entry, ChartHeader header);
    // ReadChart for a chart read already, with its digests where it has them.
    Text ApplyChart(const ChartEntry& entry, ChartReading reading);

    // The row of the chart read last.
    const ChartRow& GetRow() const { return m_row; }
    // The row of the chart read last, given up: the record holds none after.
    ChartRow TakeRow() { return std::move(m_row); }

    // Fields not found, summed over every chart read by this record.
    std::int32_t GetErrorCount() const { return m_nErrors; }

    // Reads the clear list of search folder `folder` (ClearList::Load).
    // Throws FileError when it cannot be read, the list held before staying.
    void LoadClearList(const fs::FolderPath& folder) { m_clearList = ClearList::Load(folder); }
    // Takes `list`, read already, as the clear list.
    void SetClearList(ClearList list) { m_clearList = std::move(list); }

    // Sets the clear mark of the current row: cleared when a clear line
    // begins with the chart's path relative to `folder`, the search folder's
    // absolute text (see ClearList).
    void MarkClear(TextView folder);

private:
    ChartRow m_row;
    std::int32_t m_nErrors = 0;
    ClearList m_clearList;
    std::optional<Text> m_clearFolder;  // the folder MarkClear saw last
    std::size_t m_relativeStart = 0;    // RelativePathStart of it
};

}  // namespace korvel
