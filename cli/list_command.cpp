#include "list_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "chart_finder.h"
#include "cp932_codec.h"
#include "file_error.h"
#include "file_system.h"
#include "list_run.h"
#include "search_run.h"
#include "terminal_progress.h"

namespace korvel::cli {

namespace {

void PrintLine(const Text& text) {
    const std::string line = cp932::ToUtf8ForDisplay(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The page bytes exactly as they are: no conversion of any kind.
void WriteToStandardOutput(const Text& page) {
    errno = 0;
    std::fwrite(page.data(), 1, page.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno;
        throw FileError::FromErrno(error, cp932::FromUtf8Literal("標準出力"));
    }
}

}  // namespace

int RunListCommand(const CommandLine& line) {
    try {
        // The folder is text as the folder box would hold it; the page path is
        // the user's own and stays native.
        const Text folder = fs::PathToText(line.folder);
        CChartFinder finder;
        PrintLine(RunSearch(finder, folder, line.subfolders));

        ListOptions options;
        options.subfolders = line.subfolders;
        options.show_clear = line.show_clear;
        options.by_juke = line.by_juke;
        Text page;
        Text status;
        {
            TerminalProgress progress(stderr, isatty(STDERR_FILENO) == 1);
            RunList(
                options, folder, finder, page, status,
                [&progress](std::int32_t done, std::int32_t total) { progress.Show(done, total); });
        }
        PrintLine(status);

        if (line.page) {
            fs::WriteFileAtomically(*line.page, page);
        } else {
            WriteToStandardOutput(page);
        }
        return kExitDone;
    } catch (const FileError& error) {
        PrintLine(error.Message());
        return kExitFileError;
    }
}

int Main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::kHelp:
            std::fputs(HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kExitDone : kExitFileError;
        case ParsedCommandLine::Kind::kUsageError:
            std::fprintf(stderr, "korvel-list: %s\n%s\n", parsed.error.c_str(), UsageLine());
            return kExitUsage;
        case ParsedCommandLine::Kind::kRun:
            break;
    }
    return RunListCommand(parsed.line);
}

}  // namespace korvel::cli
