// The command line of korvel-list (UsageText shows its forms). Options may
// stand before or after FOLDER; "--" ends them, so a folder whose name begins
// with "-" can be given after it. Short options combine as in GNU tools:
// "-vo PAGE" and "-voPAGE" are "-v -o PAGE". A long option's value follows it
// as the next argument or after "=": "--format csv", "--format=csv".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "output/list_output.h"

namespace korvel::cli {

// The port --serve listens on unless --port says otherwise.
inline constexpr std::uint16_t kDefaultServePort = 8080;

// What the user asked for. Paths are kept as the native strings of the
// arguments.
struct CommandLine {
    bool subfolders = false;
    bool show_clear = false;
    bool by_juke = false;
    bool all_formats = false;
    bool verbose = false;
    bool use_cache = true;                  // --no-cache turns the result cache off
    std::optional<fs::NativeString> page;   // -o PAGE; standard output when absent or "-"
    bool page_to_standard_output = false;   // "-o -": standard output even on a terminal
    ListFormat format = ListFormat::kPage;  // --format
    bool hashes = false;                    // --hash: the md5 and sha256 fields
    bool details = false;                   // --details: what each chart is, with --hash
    // --table DIR: the difficulty table's folder, instead of one output.
    std::optional<fs::NativeString> table;
    std::optional<std::string> table_name;    // --table-name, in UTF-8
    std::optional<std::string> table_symbol;  // --table-symbol, in UTF-8
    // --against TABLE, each in the order given: addresses or local paths (on
    // Windows in UTF-8, elsewhere the argument's bytes).
    std::vector<std::string> against;
    bool offline = false;  // --offline: tables only from copies kept earlier
    // --serve DIR: serve the folder to the players instead of any run.
    std::optional<fs::NativeString> serve;
    std::uint16_t port = kDefaultServePort;  // --port
    fs::NativeString folder;
};

struct ParsedCommandLine {
    enum class Kind { kRun, kHelp, kVersion, kUsageError };
    Kind kind = Kind::kRun;
    CommandLine line;   // for kRun
    std::string error;  // for kUsageError: what was wrong, in UTF-8
};

// Reads `args` (the arguments after the program name) in order; the first
// usage error, "--help" or "--version" met decides the result.
ParsedCommandLine ParseCommandLine(const std::vector<fs::NativeString>& args);

// "usage: korvel-list ..." without a final line break.
const char* UsageText();

// The usage followed by a short description of each option.
std::string HelpText();

// Every spelling of every option the parser knows, short ("-v") and long
// ("--verbose"), in the order of the help.
std::vector<std::string> OptionSpellings();

// "korvel-list " and the program's version.
std::string VersionText();

}  // namespace korvel::cli
