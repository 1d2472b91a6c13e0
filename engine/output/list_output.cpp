/*
 * Picks the writer for a list format and saves its result through staged files. SaveList sends a
 * difficulty table to SaveTable, which fills three files and commits them together; other formats
 * go through WriteList into a single file. In both paths the commit comes last, so an exception
 * while writing leaves before it.
 */
#include "output/list_output.h"

#include "fs/staged_file.h"
#include "output/csv_writer.h"
#include "output/json_writer.h"
#include "output/page_writer.h"
#include "output/staged_file_sink.h"

namespace korvel {

namespace {

void SaveTable(const std::vector<ChartRow>& rows, const ListLayout& layout,
               const fs::NativeString& folder, const TableOptions& options) {
    // Every temporary file is made before any is written: a folder that
    // takes no new file fails the save before the rows are gone through.
    fs::StagedFile page(InFolder(folder, kTablePageName), fs::Staging::kRegularFile);
    fs::StagedFile header(InFolder(folder, kTableHeaderName), fs::Staging::kRegularFile);
    fs::StagedFile data(InFolder(folder, kTableDataName), fs::Staging::kRegularFile);
    StagedFileSink page_sink(page);
    StagedFileSink header_sink(header);
    StagedFileSink data_sink(data);
    WriteTable(rows, layout, options, page_sink, header_sink, data_sink);
    // Reached only once WriteTable has filled all three files.
    fs::CommitTogether({&page, &header, &data});
}

}  // namespace

// The table ignores `asked` and the page refuses it; only CSV and JSON follow it.
bool WantsHashes(ListFormat format, bool asked) {
    switch (format) {
        case ListFormat::kTable:
            return true;
        case ListFormat::kCsv:
        case ListFormat::kJson:
            return asked;
        case ListFormat::kPage:
            break;
    }
    return false;
}

bool WantsDetails(ListFormat format, bool asked) {
    return asked && format != ListFormat::kPage;
}

void WriteList(const std::vector<ChartRow>& rows, const ListLayout& layout, ListFormat format,
               ByteSink& out) {
    switch (format) {
        case ListFormat::kCsv:
            WriteCsv(rows, layout, out);
            return;
        case ListFormat::kJson:
            WriteJson(rows, layout, out);
            return;
        case ListFormat::kPage:
        case ListFormat::kTable:
            break;
    }
    // SaveList takes kTable away before calling here, so in a save only the page reaches this
    // line.
    WritePage(rows, layout, out);
}

void SaveList(const std::vector<ChartRow>& rows, const ListLayout& layout, ListFormat format,
              const fs::NativeString& target, const TableOptions& table) {
    // Must come before the staging below, since for a table `target` is a folder and not a file to
    // replace.
    if (format == ListFormat::kTable) {
        SaveTable(rows, layout, target, table);
        return;
    }
    fs::StagedFile file(target);
    StagedFileSink sink(file);
    WriteList(rows, layout, format, sink);
    file.Commit();
}

fs::NativeString InFolder(fs::NativeString folder, const char* name) {
    // The test for an empty folder comes first because back() needs a character. A "/" at the end
    // counts on every platform, so "list/" gets no second separator.
    const bool ends_in_separator =
        !folder.empty() && (folder.back() == fs::kNativeSeparator ||
                            folder.back() == static_cast<fs::NativeChar>('/'));
    if (!ends_in_separator) {
        folder += fs::kNativeSeparator;
    }
    // Each char becomes one native character without decoding, so `name` must be plain ASCII.
    for (const char* c = name; *c != '\0'; ++c) {
        folder += static_cast<fs::NativeChar>(*c);
    }
    return folder;
}

}  // namespace korvel
