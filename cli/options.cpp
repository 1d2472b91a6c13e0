#include "options.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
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

// Where an option stands in the usage: in both forms of a run, in the one
// that writes a single output, in the one that writes a table, in the
// comparison with tables, in the one that serves a folder, or alone.
enum class Form { kBoth, kOutput, kTable, kAgainst, kServe, kAlone };

// What an option does to the command line read so far; the value is given
// (and not empty) exactly for an option that takes one. Returns the result
// when the option decides it (help, version, a bad value).
using Action = std::optional<ParsedCommandLine> (*)(const fs::NativeString& value,
                                                    CommandLine& line);

// One option of korvel-list: how it is spelled, shown and read. Each option
// is written here only, and the parser, the usage and the help are made from
// this list, so the three cannot disagree.
struct Option {
    char letter;             // its short spelling "-v"; '\0' when none
    std::string_view name;   // its long spelling "--verbose"; empty when none
    std::string_view value;  // what its value is called in the help; empty: it takes none
    std::string_view usage;  // how the usage shows it
    Form form;
    std::string_view help;  // its lines in the help, after the column of spellings
    Action action;
};

constexpr Option kOptions[] = {
    {'\0', "--subfolders", "", "[--subfolders]", Form::kBoth,
     "search every subfolder; without it, FOLDER holds first-level\n"
     "folders with charts or song folders (the juke layout)",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.subfolders = true;
         return std::nullopt;
     }},
    {'\0', "--show-clear", "", "[--show-clear]", Form::kBoth,
     "add the CLEAR column from FOLDER/clear.dat (juke layout only)",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.show_clear = true;
         return std::nullopt;
     }},
    {'\0', "--by-juke", "", "[--by-juke]", Form::kBoth,
     "one table per juke, under its name (juke layout only)",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.by_juke = true;
         return std::nullopt;
     }},
    {'\0', "--all-formats", "", "[--all-formats]", Form::kBoth,
     "list .bme, .bml and .pms charts as well as .bms",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.all_formats = true;
         return std::nullopt;
     }},
    {'v', "--verbose", "", "[-v | --verbose]", Form::kBoth,
     "also name on standard error each folder that could not be\n"
     "read or was not entered again, each chart passed over unread or\n"
     "with a value cut to 4096 bytes, each chart read as UTF-8 or\n"
     "Korean (CP949), and each chart with missing fields",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.verbose = true;
         return std::nullopt;
     }},
    {'\0', "--no-cache", "", "[--no-cache]", Form::kBoth,
     "read every chart, not taking the results of charts unchanged\n"
     "since an earlier run from the cache (nor keeping this run's)",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.use_cache = false;
         return std::nullopt;
     }},
    {'\0', "--format", "FORMAT", "[--format html|csv|json]", Form::kOutput,
     "html (the page, the default), or csv or json (UTF-8)",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         if (Is(value, "html")) {
             line.format = ListFormat::kPage;
         } else if (Is(value, "csv")) {
             line.format = ListFormat::kCsv;
         } else if (Is(value, "json")) {
             line.format = ListFormat::kJson;
         } else {
             return UsageError("unknown format '" + ArgumentForMessage(value) +
                               "': html, csv or json");
         }
         return std::nullopt;
     }},
    {'\0', "--hash", "", "[--hash]", Form::kOutput,
     "add the MD5 and SHA-256 of each chart's bytes (csv, json)",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.hashes = true;
         return std::nullopt;
     }},
    {'\0', "--details", "", "[--details]", Form::kBoth,
     "add what each chart is (key mode, notes, BPM, length, more\n"
     "headers, the files it needs that are missing) and its digests,\n"
     "as --hash does (csv, json, the table's data.json)",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.details = true;
         line.hashes = true;
         return std::nullopt;
     }},
    {'o', "", "FILE", "[-o FILE]", Form::kOutput,
     "write to FILE instead of standard output (\"-\": standard\n"
     "output, even a terminal)",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         if (Is(value, "-")) {
             line.page_to_standard_output = true;
         } else {
             line.page = value;
         }
         return std::nullopt;
     }},
    {'\0', "--table", "DIR", "--table DIR", Form::kTable,
     "write a difficulty table the players import into the folder\n"
     "DIR: index.html, header.json, data.json",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.table = value;
         return std::nullopt;
     }},
    {'\0', "--table-name", "NAME", "[--table-name NAME]", Form::kTable,
     "the table's name (default: FOLDER's own name)",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.table_name = ArgumentUtf8(value);
         return std::nullopt;
     }},
    {'\0', "--table-symbol", "SYMBOL", "[--table-symbol SYMBOL]", Form::kTable,
     "the mark the players put before its levels (default: a\n"
     "white star, U+2606)",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.table_symbol = ArgumentUtf8(value);
         return std::nullopt;
     }},
    {'\0', "--against", "TABLE", "--against TABLE [--against TABLE ...]", Form::kAgainst,
     "compare the charts under FOLDER (every subfolder and chart\n"
     "format) with the difficulty table TABLE, an http(s) address or a\n"
     "local file (its page or its header.json); may be given again",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
#ifdef _WIN32
         line.against.push_back(win32::Utf8FromWide(value));
#else
         line.against.push_back(value);
#endif
         return std::nullopt;
     }},
    {'\0', "--offline", "", "[--offline]", Form::kAgainst,
     "fetch nothing: read each table from the copy kept when it was\n"
     "last fetched",
     [](const fs::NativeString&, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.offline = true;
         return std::nullopt;
     }},
    {'\0', "--serve", "DIR", "--serve DIR", Form::kServe,
     "serve the files of folder DIR (a table's) to the players on\n"
     "http://127.0.0.1:PORT/ (this computer only, read-only) until\n"
     "Ctrl+C",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         line.serve = value;
         return std::nullopt;
     }},
    {'\0', "--port", "N", "[--port N]", Form::kServe,
     "the port --serve listens on (default: 8080; 0: any free one)",
     [](const fs::NativeString& value, CommandLine& line) -> std::optional<ParsedCommandLine> {
         std::uint32_t port = 0;
         for (const fs::NativeChar c : value) {
             if (c < static_cast<fs::NativeChar>('0') || c > static_cast<fs::NativeChar>('9') ||
                 port > 65535) {
                 port = 65536;
                 break;
             }
             port = port * 10 + static_cast<std::uint32_t>(c - static_cast<fs::NativeChar>('0'));
         }
         if (port > 65535) {
             return UsageError("bad port '" + ArgumentForMessage(value) + "': 0 to 65535");
         }
         line.port = static_cast<std::uint16_t>(port);
         return std::nullopt;
     }},
    {'h', "--help", "", "--help | -h", Form::kAlone, "show this help",
     [](const fs::NativeString&, CommandLine&) -> std::optional<ParsedCommandLine> {
         return Only(ParsedCommandLine::Kind::kHelp);
     }},
    {'\0', "--version", "", "--version", Form::kAlone, "show the version",
     [](const fs::NativeString&, CommandLine&) -> std::optional<ParsedCommandLine> {
         return Only(ParsedCommandLine::Kind::kVersion);
     }},
};

constexpr std::size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

bool TakesValue(const Option& option) {
    return !option.value.empty();
}

// The name a message gives the option: its long spelling, else its short one.
std::string NameOf(const Option& option) {
    return option.name.empty() ? std::string{'-', option.letter} : std::string(option.name);
}

// The option spelled `arg` exactly, or (for one taking a value) "--name=VALUE"
// with the value after the sign; nothing when no option is.
struct LongMatch {
    std::size_t index = kOptionCount;
    std::optional<fs::NativeString> value;  // the value after "="
};

LongMatch MatchLong(const fs::NativeString& arg) {
    for (std::size_t index = 0; index < kOptionCount; ++index) {
        const std::string_view name = kOptions[index].name;
        if (name.empty()) {
            continue;
        }
        if (Is(arg, name)) {
            return {index, std::nullopt};
        }
        if (TakesValue(kOptions[index]) && arg.size() > name.size() &&
            arg[name.size()] == static_cast<fs::NativeChar>('=') &&
            Is(arg.substr(0, name.size()), name)) {
            return {index, arg.substr(name.size() + 1)};
        }
    }
    return {};
}

std::size_t FindLetter(fs::NativeChar letter) {
    for (std::size_t index = 0; index < kOptionCount; ++index) {
        if (kOptions[index].letter != '\0' &&
            static_cast<fs::NativeChar>(kOptions[index].letter) == letter) {
            return index;
        }
    }
    return kOptionCount;
}

// The command line while it is read: which options were met so far.
struct Reading {
    CommandLine& line;
    bool given[kOptionCount] = {};
};

// Whether option `option` may be given more than once, each value kept:
// only the tables to compare with.
bool Repeats(const Option& option) {
    return option.form == Form::kAgainst && TakesValue(option);
}

// Applies option `index` with `value` (absent when none followed it). An
// option with a value may be given once (unless it Repeats), and its value
// must not be empty.
std::optional<ParsedCommandLine> Apply(std::size_t index,
                                       const std::optional<fs::NativeString>& value,
                                       Reading& reading) {
    const Option& option = kOptions[index];
    if (TakesValue(option)) {
        if (reading.given[index] && !Repeats(option)) {
            return UsageError(NameOf(option) + " given more than once");
        }
        reading.given[index] = true;
        if (!value || value->empty()) {
            return UsageError(NameOf(option) + " needs a value");
        }
        return option.action(*value, reading.line);
    }
    reading.given[index] = true;
    return option.action(fs::NativeString(), reading.line);
}

// Reads the short options of `args[i]`, one letter after another as GNU tools
// do: "-v", "-vo PAGE", "-voPAGE". A letter that takes a value takes the rest
// of the argument, or else the next argument (then `i` moves on to it).
// Returns the result when a letter decides it (help, a usage error).
std::optional<ParsedCommandLine> ReadShortOptions(const std::vector<fs::NativeString>& args,
                                                  std::size_t& i, Reading& reading) {
    const fs::NativeString& arg = args[i];
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const std::size_t index = FindLetter(arg[at]);
        if (index == kOptionCount) {
            return UsageError("unknown option '-" + ArgumentForMessage(CharacterAt(arg, at)) + "'");
        }
        if (!TakesValue(kOptions[index])) {
            if (std::optional<ParsedCommandLine> decided = Apply(index, std::nullopt, reading)) {
                return decided;
            }
            continue;
        }
        std::optional<fs::NativeString> value;
        if (at + 1 < arg.size()) {
            value = arg.substr(at + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        return Apply(index, value, reading);
    }
    return std::nullopt;
}

// The index of the option spelled `name` in the list.
std::size_t IndexOf(std::string_view name) {
    for (std::size_t index = 0; index < kOptionCount; ++index) {
        if (kOptions[index].name == name) {
            return index;
        }
    }
    return kOptionCount;
}

// The usage line of the options of `forms`, followed by `last`, broken
// before a word that would pass the 79th column; lines after the first are
// indented to stand under the first option.
void AppendUsageForm(std::string& text, std::string_view lead,
                     std::initializer_list<bool (*)(const Option&)> passes,
                     std::string_view separator, std::string_view last) {
    constexpr std::size_t kWidth = 79;
    const std::string indent(std::string_view("usage: korvel-list ").size(), ' ');
    std::size_t line_start = text.size();
    text += lead;
    bool first = true;
    auto append = [&](std::string_view word) {
        const std::string_view gap = first ? std::string_view() : separator;
        if (!first && text.size() - line_start + gap.size() + word.size() > kWidth) {
            text += '\n';
            line_start = text.size();
            text += indent;
        } else {
            text += gap;
        }
        text += word;
        first = false;
    };
    for (const auto in_form : passes) {
        for (const Option& option : kOptions) {
            if (in_form(option)) {
                append(option.usage);
            }
        }
    }
    if (!last.empty()) {
        append(last);
    }
}

// The options a comparison with tables takes besides its own: those that
// are not about which charts are listed or how.
bool InAgainstForm(const Option& option) {
    return option.name == "--verbose" || option.name == "--no-cache" || option.name == "--format" ||
           option.letter == 'o';
}

bool IsOf(const Option& option, Form form) {
    return option.form == form;
}

std::string MakeUsage() {
    std::string text;
    AppendUsageForm(text, "usage: korvel-list ", {+[](const Option& o) {
                        return IsOf(o, Form::kBoth) || IsOf(o, Form::kOutput);
                    }},
                    " ", "FOLDER");
    text += '\n';
    AppendUsageForm(text, "       korvel-list ", {+[](const Option& o) {
                        return IsOf(o, Form::kBoth) || IsOf(o, Form::kTable);
                    }},
                    " ", "FOLDER");
    text += '\n';
    // Its own options first: they are what makes the form.
    AppendUsageForm(text, "       korvel-list ",
                    {+[](const Option& o) { return IsOf(o, Form::kAgainst); }, InAgainstForm}, " ",
                    "FOLDER");
    text += '\n';
    AppendUsageForm(text, "       korvel-list ",
                    {+[](const Option& o) { return IsOf(o, Form::kServe); }}, " ", "");
    text += '\n';
    AppendUsageForm(text, "       korvel-list ",
                    {+[](const Option& o) { return IsOf(o, Form::kAlone); }}, " | ", "");
    return text;
}

// How the help shows option `option`: "-v, --verbose", "--format FORMAT".
std::string HelpSpelling(const Option& option) {
    std::string spelling;
    if (option.letter != '\0') {
        spelling = std::string{'-', option.letter};
    }
    if (!option.name.empty()) {
        spelling += spelling.empty() ? "" : ", ";
        spelling += option.name;
    }
    if (TakesValue(option)) {
        spelling += ' ';
        spelling += option.value;
    }
    return spelling;
}

// Each option's spellings in a column, its description beside them; a
// spelling too wide for the column has its text start on the next line.
std::string OptionHelp() {
    constexpr std::size_t kIndent = 2;
    constexpr std::size_t kColumn = 17;
    std::string text;
    for (const Option& option : kOptions) {
        const std::string spelling = HelpSpelling(option);
        text += std::string(kIndent, ' ') + spelling;
        if (kIndent + spelling.size() + 2 <= kColumn) {
            text += std::string(kColumn - kIndent - spelling.size(), ' ');
        } else {
            text += '\n' + std::string(kColumn, ' ');
        }
        for (const char c : option.help) {
            text += c;
            if (c == '\n') {
                text += std::string(kColumn, ' ');
            }
        }
        text += '\n';
    }
    return text;
}

// The command line of "--serve DIR [--port N]", which stands alone: a
// folder to search or an option of a run would be silently idle.
ParsedCommandLine ServeLine(const Reading& reading, const std::vector<fs::NativeString>& operands) {
    if (!reading.line.serve) {
        return UsageError("--port needs --serve");
    }
    for (std::size_t index = 0; index < kOptionCount; ++index) {
        if (reading.given[index] && kOptions[index].form != Form::kServe) {
            return UsageError("--serve cannot be used with " + NameOf(kOptions[index]));
        }
    }
    if (!operands.empty()) {
        return UsageError("--serve takes no FOLDER: '" + ArgumentForMessage(operands.front()) +
                          "'");
    }
    ParsedCommandLine result;
    result.line = reading.line;
    return result;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<fs::NativeString>& args) {
    ParsedCommandLine result;
    CommandLine& line = result.line;
    Reading reading{line};
    std::vector<fs::NativeString> operands;
    bool options_ended = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const fs::NativeString& arg = args[i];
        if (options_ended || !IsOption(arg)) {
            operands.push_back(arg);
        } else if (Is(arg, "--")) {
            options_ended = true;
        } else if (arg[1] != static_cast<fs::NativeChar>('-')) {
            if (std::optional<ParsedCommandLine> decided = ReadShortOptions(args, i, reading)) {
                return std::move(*decided);
            }
        } else if (LongMatch match = MatchLong(arg); match.index != kOptionCount) {
            // "--name VALUE": the next argument is the value, whatever it is.
            if (TakesValue(kOptions[match.index]) && !match.value && i + 1 < args.size()) {
                match.value = args[++i];
            }
            if (std::optional<ParsedCommandLine> decided =
                    Apply(match.index, match.value, reading)) {
                return std::move(*decided);
            }
        } else {
            return UsageError("unknown option '" + ArgumentForMessage(arg) + "'");
        }
    }

    if (line.serve || reading.given[IndexOf("--port")]) {
        return ServeLine(reading, operands);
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
    const bool format_given = reading.given[IndexOf("--format")];
    if (line.table && (line.page || line.page_to_standard_output || format_given)) {
        return UsageError("--table cannot be used with -o or --format");
    }
    if (!line.table && (line.table_name || line.table_symbol)) {
        return UsageError("--table-name and --table-symbol need --table");
    }
    // A comparison is one output of its own, of every chart's digests.
    if (!line.against.empty() && (line.table || line.hashes || line.details)) {
        return UsageError("--against cannot be used with --table, --hash or --details");
    }
    if (line.offline && line.against.empty()) {
        return UsageError("--offline needs --against");
    }
    // The page has no place for the digests or the details; a table always
    // has the digests.
    if (line.details && !line.table && line.format == ListFormat::kPage && line.against.empty()) {
        return UsageError("--details needs --format csv or json, or --table");
    }
    if (line.hashes && !line.table && line.format == ListFormat::kPage) {
        return UsageError("--hash needs --format csv or json");
    }
    line.folder = std::move(operands.front());
    return result;
}

const char* UsageText() {
    static const std::string usage = MakeUsage();
    return usage.c_str();
}

std::string HelpText() {
    std::string text = UsageText();
    text +=
        "\n"
        "\n"
        "Finds the BMS charts below FOLDER and writes their list: the page (HTML,\n"
        "Shift_JIS), CSV or JSON, or a difficulty table the players import, and\n"
        "serves such a table to them. With --against, writes which charts of each\n"
        "table FOLDER holds and which it lacks: a page (HTML, UTF-8), CSV or JSON,\n"
        "and a line a table on standard error.\n"
        "\n";
    text += OptionHelp();
    text +=
        "\n"
        "Short options combine: -vo FILE. Without -o the output goes to standard output,\n"
        "which must then be a file or a pipe, not a terminal, for the page.\n"
        "\n"
        "Exit status: 0 done, 1 a file or a table could not be read or written, 2 usage\n"
        "error.\n";
    return text;
}

std::vector<std::string> OptionSpellings() {
    std::vector<std::string> spellings;
    for (const Option& option : kOptions) {
        if (option.letter != '\0') {
            spellings.push_back(std::string{'-', option.letter});
        }
        if (!option.name.empty()) {
            spellings.emplace_back(option.name);
        }
    }
    return spellings;
}

std::string VersionText() {
    return std::string("korvel-list ") + KORVEL_VERSION;
}

}  // namespace korvel::cli
