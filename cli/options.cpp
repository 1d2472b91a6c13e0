#include "options.h"

namespace korvel::cli {

namespace {

ParsedCommandLine UsageError(std::string error) {
    ParsedCommandLine result;
    result.kind = ParsedCommandLine::Kind::kUsageError;
    result.error = std::move(error);
    return result;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    CommandLine& line = result.line;
    std::vector<std::string> operands;
    bool options_ended = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" names a folder called "-", as no option reads standard input.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            result.kind = ParsedCommandLine::Kind::kHelp;
            return result;
        } else if (arg == "--subfolders") {
            line.subfolders = true;
        } else if (arg == "--show-clear") {
            line.show_clear = true;
        } else if (arg == "--by-juke") {
            line.by_juke = true;
        } else if (arg.compare(0, 2, "-o") == 0) {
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
            return UsageError("unknown option '" + arg + "'");
        }
    }

    if (operands.empty()) {
        return UsageError("FOLDER is missing");
    }
    if (operands.size() > 1) {
        return UsageError("more than one FOLDER: '" + operands[1] + "'");
    }
    if (operands.front().empty()) {
        return UsageError("FOLDER is empty");
    }
    // The two options describe the juke layout; the dialog disables them too.
    if (line.subfolders && (line.show_clear || line.by_juke)) {
        return UsageError("--show-clear and --by-juke cannot be used with --subfolders");
    }
    line.folder = std::move(operands.front());
    return result;
}

const char* UsageLine() {
    return "usage: korvel-list [--subfolders] [--show-clear] [--by-juke] [-o PAGE] FOLDER";
}

std::string HelpText() {
    std::string text = UsageLine();
    text +=
        "\n"
        "\n"
        "Finds the BMS charts below FOLDER and writes their list page (HTML, Shift_JIS).\n"
        "\n"
        "  --subfolders  search every subfolder; without it, FOLDER holds first-level\n"
        "                folders with charts or song folders (the juke layout)\n"
        "  --show-clear  add the CLEAR column from FOLDER/clear.dat (juke layout only)\n"
        "  --by-juke     one table per juke, under its name (juke layout only)\n"
        "  -o PAGE       write the page to PAGE instead of standard output\n"
        "  --help        show this help\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 usage error.\n";
    return text;
}

}  // namespace korvel::cli
