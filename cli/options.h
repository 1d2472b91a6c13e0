// The command line of korvel-list:
//   korvel-list [--subfolders] [--show-clear] [--by-juke] [-o PAGE] FOLDER
// Options may stand before or after FOLDER; "--" ends them, so a folder whose
// name begins with "-" can be given after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvel::cli {

// What the user asked for. Paths are kept as the native bytes of argv.
struct CommandLine {
    bool subfolders = false;
    bool show_clear = false;
    bool by_juke = false;
    std::optional<std::string> page;  // -o PAGE; standard output when absent
    std::string folder;
};

struct ParsedCommandLine {
    enum class Kind { kRun, kHelp, kUsageError };
    Kind kind = Kind::kRun;
    CommandLine line;   // for kRun
    std::string error;  // for kUsageError: what was wrong, in ASCII
};

// Reads `args` (the arguments after the program name) in order; the first
// usage error or "--help" met decides the result.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// "usage: korvel-list ..." without a line break.
const char* UsageLine();

// The usage line followed by a short description of each option.
std::string HelpText();

}  // namespace korvel::cli
