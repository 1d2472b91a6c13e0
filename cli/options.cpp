#include "options.h"

#include <cstdint>
#include <optional>
#include <type_traits>

#include "korvel_version.h"
#include "terminal_text.h"
#include "text/cp932_codec.h"
#ifdef _WIN32
#include "text/utf16.h"
#endif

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

// A long option that takes a value, as read at `args[i]`.
struct LongOption {
    bool matched = false;                   // args[i] is the option
    std::optional<fs::NativeString> value;  // absent when nothing follows it
};

// Reads long option `spelling` at `args[i]`: "--name=VALUE", or "--name"
// and the next argument as its value (then `i` moves on to it).
LongOption ReadLongOption(const std::vector<fs::NativeString>& args, std::size_t& i,
                          std::string_view spelling) {
    const fs::NativeString& arg = args[i];
    LongOption option;
    if (Is(arg, spelling)) {
        option.matched = true;
        if (i + 1 < args.size()) {
            option.value = args[++i];
        }
    } else if (arg.size() > spelling.size() &&
               arg[spelling.size()] == static_cast<fs::NativeChar>('=') &&
               Is(arg.substr(0, spelling.size()), spelling)) {
        option.matched = true;
        option.value = arg.substr(spelling.size() + 1);
    }
    return option;
}

// Argument `arg` in UTF-8, for a text the program writes out: on Linux the
// bytes where they are UTF-8, else read as Shift_JIS; on Windows from UTF-16.
std::string ArgumentUtf8(const fs::NativeString& arg) {
#ifdef _WIN32
    return win32::Utf8FromWide(arg);
#else
    if (cp932::FromUtf8(arg)) {
        return arg;
    }
    return cp932::ToUtf8Literally(arg);
#endif
}

// Takes the value of option `name` into `target`; a usage error when there
// is none or the option was given before.
template <typename Target>
std::optional<ParsedCommandLine> TakeValue(const std::string& name, const LongOption& option,
                                           std::optional<Target>& target) {
    if (target) {
        return UsageError(name + " given more than once");
    }
    if (!option.value || option.value->empty()) {
        return UsageError(name + " needs a value");
    }
    if constexpr (std::is_same_v<Target, std::string>) {
        target = ArgumentUtf8(*option.value);
    } else {
        target = *option.value;
    }
    return std::nullopt;
}

// Takes the value of "--format" into `line.format`.
std::optional<ParsedCommandLine> TakeFormat(const LongOption& option, bool& given,
                                            CommandLine& line) {
    if (given) {
        return UsageError("--format given more than once");
    }
    given = true;
    if (!option.value || option.value->empty()) {
        return UsageError("--format needs a value");
    }
    const fs::NativeString& value = *option.value;
    if (Is(value, "html")) {
        line.format = ListFormat::kPage;
    } else if (Is(value, "csv")) {
        line.format = ListFormat::kCsv;
    } else if (Is(value, "json")) {
        line.format = ListFormat::kJson;
    } else {
        return UsageError("unknown format '" + ArgumentForMessage(value) + "': html, csv or json");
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
    bool format_given = false;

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
        } else if (Is(arg, "--hash")) {
            line.hashes = true;
        } else if (Is(arg, "--no-cache")) {
            line.use_cache = false;
        } else if (const LongOption format = ReadLongOption(args, i, "--format"); format.matched) {
            if (std::optional<ParsedCommandLine> error = TakeFormat(format, format_given, line)) {
                return std::move(*error);
            }
        } else if (const LongOption table = ReadLongOption(args, i, "--table"); table.matched) {
            if (std::optional<ParsedCommandLine> error = TakeValue("--table", table, line.table)) {
                return std::move(*error);
            }
        } else if (const LongOption name = ReadLongOption(args, i, "--table-name"); name.matched) {
            if (std::optional<ParsedCommandLine> error =
                    TakeValue("--table-name", name, line.table_name)) {
                return std::move(*error);
            }
        } else if (const LongOption symbol = ReadLongOption(args, i, "--table-symbol");
                   symbol.matched) {
            if (std::optional<ParsedCommandLine> error =
                    TakeValue("--table-symbol", symbol, line.table_symbol)) {
                return std::move(*error);
            }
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
    // A table is three files of its own, never standard output.
    if (line.table && (line.page || line.page_to_standard_output || format_given)) {
        return UsageError("--table cannot be used with -o or --format");
    }
    if (!line.table && (line.table_name || line.table_symbol)) {
        return UsageError("--table-name and --table-symbol need --table");
    }
    // The page has no place for the digests; a table always has them.
    if (line.hashes && !line.table && line.format == ListFormat::kPage) {
        return UsageError("--hash needs --format csv or json");
    }
    line.folder = std::move(operands.front());
    return result;
}

const char* UsageText() {
    return "usage: korvel-list [--subfolders] [--show-clear] [--by-juke] [--all-formats]\n"
           "                   [-v | --verbose] [--no-cache] [--format html|csv|json]\n"
           "                   [--hash] [-o FILE] FOLDER\n"
           "       korvel-list [--subfolders] [--show-clear] [--by-juke] [--all-formats]\n"
           "                   [-v | --verbose] [--no-cache] --table DIR\n"
           "                   [--table-name NAME] [--table-symbol SYMBOL] FOLDER\n"
           "       korvel-list --help | -h | --version";
}

std::string HelpText() {
    std::string text = UsageText();
    text +=
        "\n"
        "\n"
        "Finds the BMS charts below FOLDER and writes their list: the page (HTML,\n"
        "Shift_JIS), CSV or JSON, or a difficulty table the players import.\n"
        "\n"
        "  --subfolders   search every subfolder; without it, FOLDER holds first-level\n"
        "                 folders with charts or song folders (the juke layout)\n"
        "  --show-clear   add the CLEAR column from FOLDER/clear.dat (juke layout only)\n"
        "  --by-juke      one table per juke, under its name (juke layout only)\n"
        "  --all-formats  list .bme, .bml and .pms charts as well as .bms\n"
        "  -v, --verbose  also name on standard error each folder that could not be\n"
        "                 read or was not entered again, each chart passed over unread or\n"
        "                 with a value cut to 4096 bytes, each chart read as UTF-8 or\n"
        "                 Korean (CP949), and each chart with missing fields\n"
        "  --no-cache     read every chart, not taking the results of charts unchanged\n"
        "                 since an earlier run from the cache (nor keeping this run's)\n"
        "  --format FORMAT\n"
        "                 html (the page, the default), or csv or json (UTF-8)\n"
        "  --hash         add the MD5 and SHA-256 of each chart's bytes (csv, json)\n"
        "  -o FILE        write to FILE instead of standard output (\"-\": standard\n"
        "                 output, even a terminal)\n"
        "  --table DIR    write a difficulty table the players import into the folder\n"
        "                 DIR: index.html, header.json, data.json\n"
        "  --table-name NAME\n"
        "                 the table's name (default: FOLDER's own name)\n"
        "  --table-symbol SYMBOL\n"
        "                 the mark the players put before its levels (default: a\n"
        "                 white star, U+2606)\n"
        "  -h, --help     show this help\n"
        "  --version      show the version\n"
        "\n"
        "Short options combine: -vo FILE. Without -o the output goes to standard output,\n"
        "which must then be a file or a pipe, not a terminal, for the page.\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 usage error.\n";
    return text;
}

std::string VersionText() {
    return std::string("korvel-list ") + KORVEL_VERSION;
}

}  // namespace korvel::cli
