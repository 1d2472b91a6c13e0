// A comparison (output/against_report.h) in the format chosen for it, and
// its save: the same atomic save as every output of a list.
#pragma once

#include "fs/file_system.h"
#include "output/against_report.h"
#include "output/byte_sink.h"
#include "output/list_output.h"

namespace korvel {

// `report` into `out`: kPage is the page (output/against_html.h), kCsv and
// kJson as their writers say. kTable is no format of a comparison.
void WriteAgainst(const AgainstReport& report, ListFormat format, ByteSink& out);

// Saves `report` in `format` to the file `target` through a staged file
// (fs/staged_file.h): the old file stays whole until the new one is. Throws
// FileError.
void SaveAgainst(const AgainstReport& report, ListFormat format, const fs::NativeString& target);

}  // namespace korvel
