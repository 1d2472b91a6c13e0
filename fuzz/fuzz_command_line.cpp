// The command line of korvel-list on any argument list: it never crashes; a
// run has a folder, never the juke-layout options with --subfolders, and a
// page name only where one was given, a table with no other output and a
// table's name and symbol in UTF-8; a usage error says what was wrong
// without a control character that could drive the terminal.
//
// Input: the arguments, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "options.h"

namespace {

using korvel::cli::ParsedCommandLine;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

std::string Joined(const std::vector<std::string>& args) {
    std::string joined;
    for (const std::string& arg : args) {
        joined += arg;
        joined += '\n';
    }
    return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        for (const std::string_view arg : korvel::fuzz::SplitAt(
                 std::string_view(reinterpret_cast<const char*>(data), size), '\0')) {
            args.emplace_back(arg);
        }
    }
    const std::string joined = Joined(args);

    const ParsedCommandLine parsed = korvel::cli::ParseCommandLine(args);
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::kRun:
            // --serve stands alone: no folder, no option of a run.
            if (parsed.line.serve) {
                Check(!parsed.line.serve->empty() && parsed.line.folder.empty() &&
                          !parsed.line.table && !parsed.line.page &&
                          !parsed.line.page_to_standard_output && !parsed.line.subfolders &&
                          !parsed.line.verbose && !parsed.line.hashes,
                      "a served folder with a run's options", {Shown{"arguments", joined}});
                break;
            }
            Check(!parsed.line.folder.empty(), "a run without a folder",
                  {Shown{"arguments", joined}});
            Check(!(parsed.line.subfolders && (parsed.line.show_clear || parsed.line.by_juke)),
                  "--show-clear or --by-juke together with --subfolders",
                  {Shown{"arguments", joined}});
            Check(!parsed.line.page || (!parsed.line.page->empty() && *parsed.line.page != "-"),
                  "an empty page name, or \"-\" kept as one", {Shown{"arguments", joined}});
            Check(
                !parsed.line.table || (!parsed.line.page && !parsed.line.page_to_standard_output &&
                                       parsed.line.format == korvel::ListFormat::kPage),
                "a table with another output", {Shown{"arguments", joined}});
            Check(parsed.line.table || (!parsed.line.table_name && !parsed.line.table_symbol),
                  "a table's name or symbol without a table", {Shown{"arguments", joined}});
            Check(!parsed.line.hashes || parsed.line.table ||
                      parsed.line.format != korvel::ListFormat::kPage,
                  "digests for the page", {Shown{"arguments", joined}});
            for (const auto* text : {&parsed.line.table_name, &parsed.line.table_symbol}) {
                Check(!*text || korvel::fuzz::IsValidUtf8(**text),
                      "a table's name or symbol that is not UTF-8", {Shown{"arguments", joined}});
            }
            break;
        case ParsedCommandLine::Kind::kUsageError:
            Check(!parsed.error.empty(), "a usage error that says nothing",
                  {Shown{"arguments", joined}});
            for (const char c : parsed.error) {
                const auto byte = static_cast<unsigned char>(c);
                Check(byte >= 0x20 && byte != 0x7F, "a control character in a usage error",
                      {Shown{"arguments", joined}, Shown{"error", parsed.error}});
            }
            Check(korvel::fuzz::IsValidUtf8(parsed.error), "a usage error that is not UTF-8",
                  {Shown{"arguments", joined}, Shown{"error", parsed.error}});
            break;
        case ParsedCommandLine::Kind::kHelp:
        case ParsedCommandLine::Kind::kVersion:
            break;
    }
    return 0;
}
