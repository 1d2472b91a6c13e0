// Chart entries as the finder stores them: a plain full path, or a juke name,
// the marker "GET_JUKE" and the full path.
#pragma once

#include "sjis_text.h"

namespace korvel {

inline constexpr TextView kJukeMarker = "GET_JUKE";
// The juke of charts that lie directly in a first-level folder.
inline constexpr TextView kTopDirectory = "TOP DIRECTORY";

struct ChartEntryParts {
    TextView juke;  // empty when the entry has none
    TextView path;
};

// Splits `entry` at the first "GET_JUKE" at a character start that has no
// separator before it and is followed directly by the start of a full path; an
// entry without one is all path. A folder or chart named with "GET_JUKE" in it
// therefore never breaks the split.
ChartEntryParts SplitChartEntry(TextView entry);

}  // namespace korvel
