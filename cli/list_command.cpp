#include "list_command.h"

#include <cerrno>
#include <new>
#include <string>

#include "console.h"
#include "fs/failure_message.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "list/list_output.h"
#include "list/list_run.h"
#include "list/search_run.h"
#include "list/table_writer.h"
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

// The bytes exactly as they are: no conversion of any kind.
void WriteToStandardOutput(const Streams& streams, const std::string& page) {
    UseBinaryMode(streams.out);
    errno = 0;
    std::fwrite(page.data(), 1, page.size(), streams.out);
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out) != 0) {
        const int error = errno;
        throw FileError::FromOsError(error, cp932::FromUtf8Literal("標準出力"));
    }
}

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

// `name` in folder `folder`.
fs::NativeString InFolder(fs::NativeString folder, const char* name) {
    const bool ends_in_separator =
        !folder.empty() && (folder.back() == fs::kNativeSeparator ||
                            folder.back() == static_cast<fs::NativeChar>('/'));
    if (!ends_in_separator) {
        folder += fs::kNativeSeparator;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        folder += static_cast<fs::NativeChar>(*c);
    }
    return folder;
}

// The three files of the difficulty table of `list` in `folder`, written as
// one: all of them, or none.
void WriteTableFiles(const fs::NativeString& folder, const ListResult& list,
                     const CommandLine& line) {
    TableOptions options;
    options.name = line.table_name;
    options.symbol = line.table_symbol;
    const TableFiles files = WriteTable(list, options);
    const SaveSignals interrupted_save;
    fs::WriteFilesAtomically({{InFolder(folder, kTablePageName), files.page},
                              {InFolder(folder, kTableHeaderName), files.header_json},
                              {InFolder(folder, kTableDataName), files.data_json}});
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
    ListOptions list_options;
    list_options.show_clear = line.show_clear;
    list_options.by_juke = line.by_juke;
    list_options.hashes = line.hashes || line.table.has_value();
    list_options.use_cache = line.use_cache;
    // clear.dat and the result cache are read beside the walk.
    ListInputsAhead inputs(folder, list_options);

    SearchOptions search_options;
    search_options.subfolders = line.subfolders;
    search_options.all_formats = line.all_formats;
    search_options.identities = line.use_cache;
    const SearchResult search = RunSearch(folder, search_options, scan);
    progress.Clear();
    PrintLine(streams, ForTerminal(SearchStatusText(search.finder.GetCount())));

    ListObserver observer;
    observer.progress = [&progress](std::int32_t done, std::int32_t total) {
        progress.ShowList(done, total);
        return true;
    };
    const ListResult list = RunList(search, list_options, inputs.Take(), observer);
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

    if (line.table) {
        WriteTableFiles(*line.table, list, line);
        return kExitDone;
    }
    const std::string output = WriteList(list, line.format, line.hashes);
    if (line.page) {
        const SaveSignals interrupted_save;
        fs::WriteFileAtomically(*line.page, output);
    } else {
        WriteToStandardOutput(streams, output);
    }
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
