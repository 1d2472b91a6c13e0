// The run of korvel-list: the search, the list run and the page (or another
// output) written out, as the window's search, list and save commands do
// them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "options.h"

namespace korvel::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a FileError, or memory ran out
inline constexpr int kExitUsage = 2;

// Where one run writes.
struct Streams {
    std::FILE* out = stdout;  // the page, unless written to a file
    std::FILE* err = stderr;  // status lines, progress and messages (UTF-8)
};

// Runs `line`: the status lines and any message go to `streams.err`, the
// output in `line.format` to the file `line.page` (atomically) or to
// `streams.out`, or the three files of a difficulty table into `line.table`
// (all or none). Returns kExitDone, or kExitFailed when a FileError (or
// anything else) ended the run; nothing of any output is written then.
int RunListCommand(const CommandLine& line, const Streams& streams);

// Handles a whole command line (`args` without the program name): usage
// errors, help and version included. Without "-o" the output goes to
// `streams.out`; the page does not go to a terminal: then nothing runs and
// the answer is kExitUsage.
int Main(const std::vector<fs::NativeString>& args, const Streams& streams);

}  // namespace korvel::cli
