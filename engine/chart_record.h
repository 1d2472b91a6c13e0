// CChartRecord: the fields of one chart at a time, the header reader, clear
// marks and the table pieces of the list page.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart_header.h"
#include "file_system.h"
#include "sjis_text.h"

namespace korvel {

// The juke name of a table that gets no heading (MakeTableHead).
inline constexpr TextView kNoJuke = "NO_JUKE";

class CChartRecord {
public:
    enum Field {
        kPath = 0,
        kGenre = 1,
        kTitle = 2,
        kPlayLevel = 3,
        kArtist = 4,
        kClear = 5,
        kFieldCount = 6,
    };

    CChartRecord();

    // Reads the chart of `entry` once (chart_header.h): field 0 becomes its
    // path, fields 1-4 its genre, title, play level and artist,
    // "<font color=blue>NOT FOUND</font>" for each one missing (counted in
    // GetErrorCount). Returns the entry's juke name, empty when it has none.
    // Throws FileError when the chart cannot be opened or read; the fields
    // then keep what they held. The chart is opened at the entry's text path.
    Text ReadChart(const Text& entry);
    // ReadChart for a chart the finder found: opened at `native`, the native
    // path it was found at; errors name the entry's path.
    Text ReadChart(const Text& entry, const fs::NativeString& native);
    // ReadChart for a chart whose header was read already.
    Text ApplyChart(const Text& entry, const ChartHeader& header);

    // The keys missing from the chart read last, in field order (views of
    // ChartHeader::kKeys, valid for the program's life).
    std::vector<TextView> MissingKeys() const;

    // Fields not found, summed over every chart read by this record.
    std::int32_t GetErrorCount() const { return m_nErrors; }

    // The value of `field` for the current chart.
    const Text& GetValue(Field field) const { return m_values[field]; }

    // Adds the lines of clear-list file `path`. Throws FileError when it
    // cannot be opened or read; the lines held before then stay as they were.
    void LoadClearList(const Text& path);
    // Adds clear-list lines read already.
    void AddClearLines(std::vector<Text> lines);

    // Sets field 5 to "○" when a clear line begins with the chart's path
    // relative to search folder `folder`, else "×". Letter case is ignored, and
    // "\" and "/" count as the same separator. The relative path is field 0
    // without as many bytes as the absolute form of `folder` and the separator
    // after it take (fs::AbsoluteFolderText; the root already ends in one).
    void MarkClear(const Text& folder);

    // Closes the previous table (unless `first`), adds the heading of `juke`
    // (unless it is "NO_JUKE") and opens a table with its header row.
    static Text MakeTableHead(bool first, TextView juke, bool show_clear);

    // One table row of fields 1-4, and 5 when `show_clear`.
    Text MakeRow(bool show_clear) const;

    // The six-star gauge of play level `level`, or "UNKNOWN LEVEL" above 10.
    static Text LevelGauge(TextView level);

private:
    std::array<Text, kFieldCount> m_values;
    std::array<Text, kFieldCount> m_keys;
    std::int32_t m_nErrors = 0;
    unsigned m_missing = 0;  // bit per field missing from the chart read last
    // Clear lines upper-cased, "\" read as the separator, sorted, so that a
    // chart's relative path is looked up by prefix.
    std::vector<Text> m_clearLines;
    // The search folder text MarkClear saw last, and the length of the leading
    // part it strips from a chart's path.
    Text m_clearFolder;
    std::size_t m_clearPrefixLength = 0;
    bool m_clearPrefixKnown = false;
};

}  // namespace korvel
