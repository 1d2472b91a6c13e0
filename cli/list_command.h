// The run of korvel-list: the search, the list run and the page written out,
// as the dialog's search, list and save commands do them.
#pragma once

#include "options.h"

namespace korvel::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// Runs `line`: the status lines and any file-error message go to standard
// error in UTF-8, the page to the file `line.page` (atomically) or to standard
// output. Returns kExitDone, or kExitFileError when a FileError ended the run;
// nothing of the page is written then.
int RunListCommand(const CommandLine& line);

// Handles the whole command line `argv`: usage errors and --help included.
int Main(int argc, char** argv);

}  // namespace korvel::cli
