// The texts of a row in UTF-8, as a person reads them: what the outputs for
// other programs (CSV, JSON, the difficulty table) write.
//
// Names (the juke, the path, the search folder) are texts made from the file
// system's names, where a "&#N;" stands for a character CP932 lacks: it
// becomes that character again. Header values are read the same way where the
// chart was converted into text (every encoding but Shift_JIS). A Shift_JIS
// chart's values are its bytes as written: a "&#9829;" there is what its
// author typed, the players show those seven characters, and so do the
// outputs. A byte that is no character becomes U+FFFD. The result is always
// valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "charts/chart_header.h"
#include "list/chart_row.h"
#include "text/sjis_text.h"

namespace korvel {

// Name `name` (a juke, a path, a folder) in UTF-8.
std::string NameUtf8(TextView name);

// The last name of path `path` in UTF-8: what follows its last separator,
// or all of it when that is nothing (a root).
std::string FileNameUtf8(TextView path);

// Field `field` of `header` in UTF-8; nothing where the chart lacks it.
std::optional<std::string> ValueUtf8(const ChartHeader& header, std::size_t field);

// A text of a chart read in `encoding` (a header value, a detail) in UTF-8,
// as ValueUtf8 gives a value.
std::string ChartTextUtf8(ChartHeader::Encoding encoding, TextView text);

// The clear mark of a row: "○", "×", or nothing where the run did not look.
std::optional<std::string> ClearMarkUtf8(ClearMark mark);

// The keys `header` lacks, separated by blanks ("#GENRE #ARTIST"); empty
// where it lacks none.
std::string MissingKeysText(const ChartHeader& header);

}  // namespace korvel
