#include "options.h"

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
        } else if (Is(arg, "--help") || Is(arg, "-h")) {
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
        } else if (Is(arg, "--verbose") || Is(arg, "-v")) {
            line.verbose = true;
        } else if (arg[1] == static_cast<fs::NativeChar>('o')) {
            if (line.page) {
                return UsageError("-o given more than once");
            }
            // Both "-o PAGE" and "-oPAGE", as POSIX utilities take them.
            if (arg.size() > 2) {
                line.page = arg.substr(2);
            } else if (i + 1 < args.size()) {
                line.page = args[++i];
            } else {
                return UsageError("-o needs a value");
            }
            if (line.page->empty()) {
                return UsageError("-o needs a value");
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
    if (line.page && Is(*line.page, "-")) {
        line.page.reset();  // "-o -": standard output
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
        "                 read or was not entered again, and each chart with missing fields\n"
        "  -o PAGE        write the page to PAGE instead of standard output (\"-\": standard\n"
        "                 output)\n"
        "  -h, --help     show this help\n"
        "  --version      show the version\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 usage error.\n";
    return text;
}

std::string VersionText() {
    return std::string("korvel-list ") + KORVEL_VERSION;
}

}  // namespace korvel::cli
