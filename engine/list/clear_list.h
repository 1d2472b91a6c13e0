// The clear list: the lines of a search folder's "clear.dat". A chart is
// cleared when a line begins with its path relative to the search folder,
// letter case ignored, "\" and "/" taken as one separator (so a list written
// on the other system matches too). What follows the path on the line does
// not matter.
#pragma once

#include <vector>

#include "fs/file_system.h"
#include "list/chart_row.h"
#include "text/sjis_text.h"

namespace korvel {

class ClearList {
public:
    // A list of no line whose charts' paths are relative already.
    ClearList() = default;
    // A list of no line for the charts of search folder `folder` (its
    // absolute text).
    explicit ClearList(TextView folder);

    // Reads "clear.dat" of search folder `folder`, for its charts. Throws
    // FileError, naming the folder as typed followed by the separator and
    // "clear.dat", when it cannot be opened or read.
    static ClearList Load(const fs::FolderPath& folder);

    // Adds clear-list lines.
    void AddLines(std::vector<Text> lines);

    // True when a line begins with `relative`, a chart's path relative to
    // the search folder.
    bool IsCleared(TextView relative) const;

    // The mark of the chart at text path `chart_path`, below the search
    // folder: its path relative to the folder is the path without as many
    // bytes as the folder's text and the separator after it take (the root
    // ends in one already). Cut by length alone, so a path from another
    // folder loses as many bytes.
    ClearMark MarkOf(TextView chart_path) const;

private:
    // Upper-cased, separators made alike, sorted: the lines that begin with
    // a path stand together where it would be inserted.
    std::vector<Text> m_lines;
    // Where a chart's relative path begins, the same for every chart.
    std::size_t m_relativeStart = 0;
};

}  // namespace korvel
