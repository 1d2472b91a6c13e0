#include "list_command.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "fs/failure_message.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "list/list_run.h"
#include "list/search_run.h"
#include "output/list_output.h"
#include "page_folder.h"
#include "save_signals.h"
#include "terminal_progress.h"
#include "terminal_text.h"
#include "text/converter_missing.h"
#include "text/cp932_codec.h"

namespace korvel::cli {

namespace {

void PrintLine(const Streams& streams, const std::string& utf8) {
    WriteErrorText(streams.err, utf8 + "\n");
}

// Standard output as a sink: the bytes exactly as they are, no conversion of
// any kind.
class StandardOutputSink final : public ByteSink {
public:
    explicit StandardOutputSink(std::FILE* out) : m_out(out) { UseBinaryMode(out); }

    void Put(std::string_view bytes) override {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_out) != bytes.size()) {
            Fail();
        }
    }

    // Sends what the stream still holds; throws when any of it failed.
    void Finish() {
        errno = 0;
        if (std::fflush(m_out) != 0 || std::ferror(m_out) != 0) {
            Fail();
        }
    }

private:
    [[noreturn]] static void Fail() {
        const int error = errno;
        throw FileError::FromOsError(error, cp932::FromUtf8Literal("標準出力"));
    }

    std::FILE* m_out;
};

std::string SkippedLine(const SkippedFolder& skipped) {
    const std::string path = ForTerminal(skipped.path);
    switch (skipped.reason) {
        case SkippedFolder::Reason::kLinkLoop:
            return "korvel-list: not entering " + path +
                   " again: a link leads back into a folder being scanned";
        case SkippedFolder::Reason::kAlreadyScanned:
            return "korvel-list: not entering " + path +
                   ": the same folder was scanned by another path";
        case SkippedFolder::Reason::kVirtualFileSystem:
            return "korvel-list: not entering " + path + ": a virtual file system";
        case SkippedFolder::Reason::kUnreadable:
            break;
    }
    return "korvel-list: cannot read folder " + path + ": " + fs::OsErrorText(skipped.os_error);
}

// A chart read in an encoding other than Shift_JIS: worth knowing when its
// values look wrong on the page.
std::string EncodingLine(const Text& path, ChartHeader::Encoding encoding) {
    const TextView name = EncodingName(encoding);
    std::string line = "korvel-list: " + ForTerminal(path) + ": read as ";
    if (encoding == ChartHeader::Encoding::kCp949) {
        line += "Korean (";
        line.append(name.data(), name.size());
        line += ")";
    } else {
        line.append(name.data(), name.size());
    }
    return line;
}

std::string MissingLine(const Text& path, const std::vector<TextView>& keys) {
    std::string line = "korvel-list: " + ForTerminal(path) + ": missing";
    for (const TextView key : keys) {
        line += ' ';
        line.append(key.data(), key.size());
    }
    return line;
}

// A chart with values too long to keep whole: the page shows their start.
std::string CutLine(const Text& path, const ChartHeader& header) {
    std::string line = "korvel-list: " + ForTerminal(path) + ": cut to the first " +
                       std::to_string(kLongestValue) + " bytes:";
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        if (header.cut[field]) {
            line += ' ';
            line.append(ChartHeader::kKeys[field].data(), ChartHeader::kKeys[field].size());
        }
    }
    return line;
}

bool AnyCut(const ChartHeader& header) {
    for (const bool cut : header.cut) {
        if (cut) {
            return true;
        }
    }
    return false;
}

// The rows of `list` in `format`, saved where `line` says, or to standard
// output.
void WriteOutput(const CommandLine& line, ListFormat format, const ListResult& list,
                 const ListLayout& layout, const Streams& streams) {
    if (line.table || line.page) {
        TableOptions table;
        table.name = line.table_name;
        table.symbol = line.table_symbol;
        SaveList(list.rows, layout, format, line.table ? *line.table : *line.page, table);
        return;
    }
    StandardOutputSink out(streams.out);
    WriteList(list.rows, layout, format, out);
    out.Finish();
}

int Run(const CommandLine& line, const Streams& streams) {
    // The folder is opened by the bytes it was given; the page path is the
    // user's own and stays native.
    const fs::FolderPath folder = fs::ResolveFolder(line.folder, fs::PathToText(line.folder));
    TerminalProgress progress(streams.err, IsTerminal(streams.err));

    ScanObserver scan;
    scan.progress = [&progress](std::int32_t found) {
        progress.ShowSearch(found);
        return true;
    };
    if (line.verbose) {
        scan.skipped = [&](const SkippedFolder& skipped) {
            progress.Clear();
            PrintLine(streams, SkippedLine(skipped));
        };
    }
    const ListFormat format = line.table ? ListFormat::kTable : line.format;
    ListOptions list_options;
    list_options.show_clear = line.show_clear;
    list_options.by_juke = line.by_juke;
    list_options.hashes = WantsHashes(format, line.hashes);
    list_options.details = WantsDetails(format, line.details);
    list_options.use_cache = line.use_cache;
    list_options.trust_listed_identities = true;  // the list follows the walk at once
    // clear.dat and the result cache are read beside the walk.
    ListInputsAhead inputs(folder, list_options);

    SearchOptions search_options;
    search_options.subfolders = line.subfolders;
    search_options.all_formats = line.all_formats;
    SearchResult search = RunSearch(folder, search_options, scan);
    progress.Clear();
    PrintLine(streams,
              ForTerminal(SearchStatusText(static_cast<std::int32_t>(search.entries.size()))));

    ListObserver observer;
    observer.progress = [&progress](std::int32_t done, std::int32_t total) {
        progress.ShowList(done, total);
        return true;
    };
    // From the list run, which writes the result cache at its end, to the
    // end of the save.
    const SaveSignals interrupted_save;
    const ListResult list = RunList(std::move(search), list_options, inputs.Take(), observer);
    progress.Clear();
    if (line.verbose) {
        for (const ChartRow& row : list.rows) {
            if (row.header.passed_over) {
                PrintLine(streams, "korvel-list: " + ForTerminal(row.entry.path) +
                                       ": not read: no regular file of a real file system");
                continue;
            }
            if (AnyCut(row.header)) {
                PrintLine(streams, CutLine(row.entry.path, row.header));
            }
            if (row.header.encoding != ChartHeader::Encoding::kShiftJis) {
                PrintLine(streams, EncodingLine(row.entry.path, row.header.encoding));
            }
            const std::vector<TextView> keys = MissingKeys(row.header);
            if (!keys.empty()) {
                PrintLine(streams, MissingLine(row.entry.path, keys));
            }
        }
    }
    PrintLine(streams, ForTerminal(ListStatusText(list.missing_fields)));

    const ListLayout layout{
        folder.text,          search_options.subfolders, list_options.show_clear,
        list_options.by_juke, list_options.hashes,       list_options.details};
    WriteOutput(line, format, list, layout, streams);
    return kExitDone;
}

// No Shift_JIS text can be made, so neither can the usual message.
int ReportMissingConverter(const Streams& streams, const cp932::ConverterMissing& missing) {
    PrintLine(streams, missing.MessageUtf8());
    return kExitFailed;
}

int ReportUsageError(const Streams& streams, const std::string& reason) {
    WriteErrorText(streams.err, "korvel-list: " + reason + "\n" + UsageText() +
                                    "\nTry 'korvel-list --help' for more information.\n");
    return kExitUsage;
}

}  // namespace

int RunListCommand(const CommandLine& line, const Streams& streams) {
    try {
        // Before the search, which may take long.
        if (line.page) {
            CheckPageFolder(*line.page);
        }
        if (line.table) {
            CheckTableFolder(*line.table);
        }
        return Run(line, streams);
    } catch (const cp932::ConverterMissing& missing) {
        return ReportMissingConverter(streams, missing);
    } catch (const std::exception& failure) {
        PrintLine(streams, ForTerminal(FailureMessage(failure)));
        return kExitFailed;
    }
}

// Usage messages and help convert texts too.
int Main(const std::vector<fs::NativeString>& args, const Streams& streams) try {
    const ParsedCommandLine parsed = ParseCommandLine(args);
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::kHelp:
            std::fputs(HelpText().c_str(), streams.out);
            return std::fflush(streams.out) == 0 ? kExitDone : kExitFailed;
        case ParsedCommandLine::Kind::kVersion:
            std::fputs((VersionText() + "\n").c_str(), streams.out);
            return std::fflush(streams.out) == 0 ? kExitDone : kExitFailed;
        case ParsedCommandLine::Kind::kUsageError:
            return ReportUsageError(streams, parsed.error);
        case ParsedCommandLine::Kind::kRun:
            break;
    }
    // Shift_JIS bytes only garble a UTF-8 terminal; "-o -" still sends them
    // there. CSV and JSON are UTF-8, and a table never goes there.
    if (parsed.line.format == ListFormat::kPage && !parsed.line.table && !parsed.line.page &&
        !parsed.line.page_to_standard_output && IsTerminal(streams.out)) {
        return ReportUsageError(streams,
                                "the page is Shift_JIS HTML; give -o PAGE or send it to a pipe");
    }
    return RunListCommand(parsed.line, streams);
} catch (const cp932::ConverterMissing& missing) {
    return ReportMissingConverter(streams, missing);
}

}  // namespace korvel::cli
