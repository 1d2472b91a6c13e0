// The clear list: the lines of a search folder's "clear.dat". A chart is
// cleared when a line begins with its path relative to the search folder,
// letter case ignored, "\" and "/" taken as one separator (so a list written
// on the other system matches too). What follows the path on the line does
// not matter.
#pragma once

#include <vector>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel {

class ClearList {
public:
    // Reads "clear.dat" of search folder `folder`. Throws FileError, naming
    // the folder as typed followed by the separator and "clear.dat", when it
    // cannot be opened or read.
    static ClearList Load(const fs::FolderPath& folder);

    // Adds clear-list lines.
    void AddLines(std::vector<Text> lines);

    // True when a line begins with `relative`, a chart's path relative to
    // the search folder (RelativeChartPath).
    bool IsCleared(TextView relative) const;

private:
    // Upper-cased, separators made alike, sorted: the lines that begin with
    // a path stand together where it would be inserted.
    std::vector<Text> m_lines;
};

// `chart_path` without as many bytes as search folder `folder` (absolute
// text) and the separator after it take; the root already ends in one. Cut by
// length alone, so a path from another folder loses as many bytes.
Text RelativeChartPath(TextView chart_path, TextView folder);

// Where the relative path of a chart of search folder `folder` begins: the
// bytes RelativeChartPath cuts.
std::size_t RelativePathStart(TextView folder);

}  // namespace korvel
