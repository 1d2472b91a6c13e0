#include "options.h"

#include <cstdint>
#include <optional>
#include <type_traits>

#include "korvel_version.h"
#include "terminal_text.h"

namespace korvel::cli {

namespace {

ParsedCommandLine UsageError(std::string error) {
    ParsedCommandLine result;
    result.kind = ParsedCommandLine::Kind::kUsageError;
    result.error = std::move(error);
    return result;
}

ParsedCommandLine Only(ParsedCommandLine::Kind kind) {
    ParsedCommandLine result;
    result.kind = kind;
    return result;
}

// `arg` spelled in ASCII as `spelling`.
bool Is(const fs::NativeString& arg, std::string_view spelling) {
    return arg.size() == spelling.size() &&
           std::equal(arg.begin(), arg.end(), spelling.begin(),
                      [](fs::NativeChar a, char b) { return a == static_cast<fs::NativeChar>(b); });
}

bool IsOption(const fs::NativeString& arg) {
    // A lone "-" is an operand, as no option reads standard input.
    return arg.size() >= 2 && arg[0] == static_cast<fs::NativeChar>('-');
}

// True for a unit that continues a character: a UTF-8 continuation byte, or
// the low half of a UTF-16 surrogate pair.
bool IsContinuation(fs::NativeChar unit) {
    const std::uint32_t value = static_cast<std::make_unsigned_t<fs::NativeChar>>(unit);
    if constexpr (sizeof(fs::NativeChar) == 1) {
        return (value & 0xC0u) == 0x80u;
    } else {
        return value >= 0xDC00u && value <= 0xDFFFu;
    }
}

// The whole character that begins at `arg[at]`, so a message never shows
// half of one.
fs::NativeString CharacterAt(const fs::NativeString& arg, std::size_t at) {
    std::size_t end = at + 1;
    while (end < arg.size() && IsContinuation(arg[end])) {
        ++end;
    }
    return arg.substr(at, end - at);
}

// Takes `value` as the page of "-o"; a usage error when it cannot be one.
std::optional<ParsedCommandLine> TakePage(const fs::NativeString& value, CommandLine& line) {
    if (line.page || line.page_to_standard_output) {
        return UsageError("-o given more than once");
    }
    if (value.empty()) {
        return UsageError("-o needs a value");
    }
    if (Is(value, "-")) {
        line.page_to_standard_output = true;
    } else {
        line.page = value;
    }
    return std::nullopt;
}

// Reads the short options of `args[i]`, one letter after another as GNU tools
// do: "-v", "-vo PAGE", "-voPAGE". An "-o" takes the rest of the argument as
// its value, or else the next argument (then `i` moves on to it). Returns the
// result when a letter decides it (help, a usage error).
std::optional<ParsedCommandLine> ReadShortOptions(const std::vector<fs::NativeString>& args,
                                                  std::size_t& i, CommandLine& line) {
    const fs::NativeString& arg = args[i];
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const fs::NativeChar letter = arg[at];
        if (letter == static_cast<fs::NativeChar>('v')) {
            line.verbose = true;
        } else if (letter == static_cast<fs::NativeChar>('h')) {
            return Only(ParsedCommandLine::Kind::kHelp);
        } else if (letter == static_cast<fs::NativeChar>('o')) {
            if (at + 1 < arg.size()) {
                return TakePage(arg.substr(at + 1), line);
            }
            if (i + 1 < args.size()) {
                return TakePage(args[++i], line);
            }
            return UsageError("-o needs a value");
        } else {
            return UsageError("unknown option '-" + ArgumentForMessage(CharacterAt(arg, at)) + "'");
        }
    }
    return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<fs::NativeString>& args) {
    ParsedCommandLine result;
    CommandLine& line = result.line;
    std::vector<fs::NativeString> operands;
    bool options_ended = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const fs::NativeString& arg = args[i];
        if (options_ended || !IsOption(arg)) {
            operands.push_back(arg);
        } else if (Is(arg, "--")) {
            options_ended = true;
        } else if (Is(arg, "--help")) {
            return Only(ParsedCommandLine::Kind::kHelp);
        } else if (Is(arg, "--version")) {
            return Only(ParsedCommandLine::Kind::kVersion);
        } else if (Is(arg, "--subfolders")) {
            line.subfolders = true;
        } else if (Is(arg, "--show-clear")) {
            line.show_clear = true;
        } else if (Is(arg, "--by-juke")) {
            line.by_juke = true;
        } else if (Is(arg, "--all-formats")) {
            line.all_formats = true;
        } else if (Is(arg, "--verbose")) {
            line.verbose = true;
        } else if (arg[1] != static_cast<fs::NativeChar>('-')) {
            if (std::optional<ParsedCommandLine> decided = ReadShortOptions(args, i, line)) {
                return std::move(*decided);
            }
        } else {
            return UsageError("unknown option '" + ArgumentForMessage(arg) + "'");
        }
    }

    if (operands.empty()) {
        return UsageError("FOLDER is missing");
    }
    if (operands.size() > 1) {
        return UsageError("more than one FOLDER: '" + ArgumentForMessage(operands[1]) + "'");
    }
    if (operands.front().empty()) {
        return UsageError("FOLDER is empty");
    }
    // The two options describe the juke layout; the window disables them too.
    if (line.subfolders && (line.show_clear || line.by_juke)) {
        return UsageError("--show-clear and --by-juke cannot be used with --subfolders");
    }
    line.folder = std::move(operands.front());
    return result;
}

const char* UsageText() {
    return "usage: korvel-list [--subfolders] [--show-clear] [--by-juke] [--all-formats]\n"
           "                   [-v | --verbose] [-o PAGE] FOLDER\n"
           "       korvel-list --help | -h | --version";
}

std::string HelpText() {
    std::string text = UsageText();
    text +=
        "\n"
        "\n"
        "Finds the BMS charts below FOLDER and writes their list page (HTML, Shift_JIS).\n"
        "\n"
        "  --subfolders   search every subfolder; without it, FOLDER holds first-level\n"
        "                 folders with charts or song folders (the juke layout)\n"
        "  --show-clear   add the CLEAR column from FOLDER/clear.dat (juke layout only)\n"
        "  --by-juke      one table per juke, under its name (juke layout only)\n"
        "  --all-formats  list .bme, .bml and .pms charts as well as .bms\n"
        "  -v, --verbose  also name on standard error each folder that could not be\n"
        "                 read or was not entered again, each chart read as UTF-8 or Korean\n"
        "                 (CP949), and each chart with missing fields\n"
        "  -o PAGE        write the page to PAGE instead of standard output (\"-\": standard\n"
        "                 output, even a terminal)\n"
        "  -h, --help     show this help\n"
        "  --version      show the version\n"
        "\n"
        "Short options combine: -vo PAGE. Without -o the page goes to standard output,\n"
        "which must then be a file or a pipe, not a terminal.\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 usage error.\n";
    return text;
}

std::string VersionText() {
    return std::string("korvel-list ") + KORVEL_VERSION;
}

}  // namespace korvel::cli
