#include "list_command.h"

#include <cerrno>
#include <future>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "console.h"
#include "fs/failure_message.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "list/list_run.h"
#include "list/search_run.h"
#include "output/against_output.h"
#include "output/list_output.h"
#include "page_folder.h"
#include "save_signals.h"
#include "serve.h"
#include "tables/table_comparison.h"
#include "tables/table_error.h"
#include "tables/table_reading.h"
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
        case SkippedFolder::Reason::kLinkWithin:
            return "korvel-list: not following link " + path +
                   ": its folder is inside the search folder and is scanned there";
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

// The tables `line` names, read on a thread of their own beside the walk,
// which waits on the disk while they wait on the network or the parser; read
// when taken where the system gives no thread. They are taken before the
// charts are read, so a table that cannot be read ends the run early.
class TablesAhead {
public:
    explicit TablesAhead(const CommandLine& line) : m_line(line) {
        if (line.against.empty()) {
            return;
        }
        try {
            m_reading = std::async(std::launch::async, [this] { return Read(); });
        } catch (const std::system_error&) {
            // Read when taken.
        }
    }
    TablesAhead(const TablesAhead&) = delete;
    TablesAhead& operator=(const TablesAhead&) = delete;

    // Every table, in the order given, waiting for them; the warnings their
    // reading gave go to standard error now, where no progress line is. Once.
    // Throws TableError (or FileError).
    std::vector<DifficultyTable> Take(const Streams& streams) {
        try {
            std::vector<DifficultyTable> tables = m_reading.valid() ? m_reading.get() : Read();
            PrintWarnings(streams);
            return tables;
        } catch (...) {
            PrintWarnings(streams);
            throw;
        }
    }

private:
    std::vector<DifficultyTable> Read() {
        TableReadOptions options;
        options.offline = m_line.offline;
        options.warn = [this](const std::string& warning) { m_warnings.push_back(warning); };
        std::vector<DifficultyTable> tables;
        tables.reserve(m_line.against.size());
        for (const std::string& source : m_line.against) {
            tables.push_back(ReadDifficultyTable(source, options));
        }
        return tables;
    }

    void PrintWarnings(const Streams& streams) const {
        for (const std::string& warning : m_warnings) {
            PrintLine(streams, "korvel-list: " + EscapeControls(warning));
        }
    }

    const CommandLine& m_line;
    std::vector<std::string> m_warnings;  // the reading's own until it is taken
    std::future<std::vector<DifficultyTable>> m_reading;
};

// The comparison of the collection `list` with `tables`: each table's line on
// standard error, the output saved where `line` says or to standard output.
void WriteComparison(const CommandLine& line, const ListResult& list,
                     const std::vector<DifficultyTable>& tables, const Streams& streams) {
    const CollectionIndex collection(list.rows);
    std::vector<TableComparison> comparisons;
    comparisons.reserve(tables.size());
    for (const DifficultyTable& table : tables) {
        comparisons.push_back(CompareTable(table, collection));
        PrintLine(streams, EscapeControls(SummaryLine(table, comparisons.back())));
    }
    const AgainstReport report{list.folder.text, list.folder.native, list.rows, tables,
                               comparisons};
    if (line.page) {
        SaveAgainst(report, line.format, *line.page);
        return;
    }
    StandardOutputSink out(streams.out);
    WriteAgainst(report, line.format, out);
    out.Finish();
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
    const bool against = !line.against.empty();
    TablesAhead tables_ahead(line);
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
    // A comparison takes the whole collection, whatever the list would show.
    if (against) {
        list_options = CollectionListOptions(line.use_cache);
    }
    // clear.dat and the result cache are read beside the walk.
    ListInputsAhead inputs(folder, list_options);

    SearchOptions search_options;
    search_options.subfolders = line.subfolders;
    search_options.all_formats = line.all_formats;
    if (against) {
        search_options = CollectionSearchOptions();
    }
    SearchResult search = RunSearch(folder, search_options, scan);
    progress.Clear();
    PrintLine(streams,
              ForTerminal(SearchStatusText(static_cast<std::int32_t>(search.entries.size()))));
    std::vector<DifficultyTable> tables;
    if (against) {
        try {
            tables = tables_ahead.Take(streams);
        } catch (const TableError& failure) {
            // Its message names the table and what was wrong, in UTF-8.
            PrintLine(streams, "korvel-list: " + EscapeControls(failure.what()));
            return kExitFailed;
        }
    }
    // A first try on a song folder finds nothing; a person at a terminal is
    // told why, and scripts comparing the status lines see no change.
    if (search.entries.empty() && !line.subfolders && IsTerminal(streams.err) &&
        HoldsChartsOfItsOwn(folder, search_options)) {
        PrintLine(streams, "korvel-list: " + ForTerminal(fs::PathToText(line.folder)) +
                               " holds charts of its own, which the juke layout does not list:"
                               " try --subfolders");
    }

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
    if (against) {
        WriteComparison(line, list, tables, streams);
        return kExitDone;
    }

    const ListLayout layout{
        folder.text,          search_options.subfolders, list_options.show_clear,
        list_options.by_juke, list_options.hashes,       list_options.details,
        folder.native};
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
    if (parsed.line.serve) {
        return RunServe(parsed.line, streams);
    }
    // Shift_JIS bytes only garble a UTF-8 terminal; "-o -" still sends them
    // there. CSV, JSON and a comparison are UTF-8, and a table never goes
    // there.
    if (parsed.line.format == ListFormat::kPage && !parsed.line.table &&
        parsed.line.against.empty() && !parsed.line.page && !parsed.line.page_to_standard_output &&
        IsTerminal(streams.out)) {
        return ReportUsageError(streams,
                                "the page is Shift_JIS HTML; give -o PAGE or send it to a pipe");
    }
    return RunListCommand(parsed.line, streams);
} catch (const cp932::ConverterMissing& missing) {
    return ReportMissingConverter(streams, missing);
}

}  // namespace korvel::cli
