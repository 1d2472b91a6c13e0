// SaveList on real folders: each format saved is the bytes its writer makes,
// streamed through a staged file; a disk that fills part way through a save
// leaves the old files whole and no temporary file behind.
#include "output/list_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart_rows.h"
#include "file_bytes.h"
#include "file_operations.h"
#include "folder_names.h"
#include "fs/file_error.h"
#include "fs/staged_file.h"
#include "output/csv_writer.h"
#include "output/json_writer.h"
#include "output/page_writer.h"
#include "output/table_writer.h"
#include "system_call_faults.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// Rows enough that every output takes several of a staged file's buffers.
std::vector<ChartRow> ManyRows() {
    std::vector<ChartRow> rows;
    for (int i = 0; i < 2000; ++i) {
        RowValues values;
        values.title = "title <" + std::to_string(i) + "> \x83\x5c\x83\x74\x83\x67";  // ソフト
        values.level = std::to_string(i % 13);
        rows.push_back(WithHashes(MakeRow("Juke" + std::to_string(i / 100),
                                          "/c/Juke/S/" + std::to_string(i) + ".bms", values),
                                  i));
    }
    return rows;
}

ListLayout Layout() {
    ListLayout layout;
    layout.folder = "/c";
    layout.by_juke = true;
    layout.hashes = true;
    return layout;
}

// The bytes each file format's writer makes of `rows`.
std::string Written(const std::vector<ChartRow>& rows, ListFormat format) {
    switch (format) {
        case ListFormat::kCsv:
            return WriteCsv(rows, Layout());
        case ListFormat::kJson:
            return WriteJson(rows, Layout());
        case ListFormat::kPage:
        case ListFormat::kTable:
            break;
    }
    return WritePage(rows, Layout());
}

// A disk with `g_room` bytes left: writes beyond them fail with ENOSPC.
std::size_t g_room = 0;
ssize_t WriteUntilFull(int fd, const void* buffer, size_t size) {
    if (g_room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t now = size < g_room ? size : g_room;
    g_room -= now;
    return fs::posix::RealSystemCalls().write(fd, buffer, now);
}

constexpr ListFormat kFileFormats[] = {ListFormat::kPage, ListFormat::kCsv, ListFormat::kJson};

TEST(SaveList, EachFormatIsTheBytesOfItsWriter) {
    const std::vector<ChartRow> rows = ManyRows();
    TempTree tree;
    for (const ListFormat format : kFileFormats) {
        const std::string path = tree.File("out/list", "old");
        SaveList(rows, Layout(), format, path);
        const std::string expected = Written(rows, format);
        ASSERT_GT(expected.size(), 3 * fs::StagedFile::kBufferSize);
        EXPECT_EQ(ReadWholeFile(path), expected);
    }
    SaveList(rows, Layout(), ListFormat::kTable, tree.Path("out"));
    const TableFiles table = WriteTable(rows, Layout(), {});
    EXPECT_EQ(ReadWholeFile(tree.Path("out/index.html")), table.page);
    EXPECT_EQ(ReadWholeFile(tree.Path("out/header.json")), table.header_json);
    EXPECT_EQ(ReadWholeFile(tree.Path("out/data.json")), table.data_json);
    EXPECT_EQ(NamesIn(tree.Path("out")),
              (std::vector<std::string>{"data.json", "header.json", "index.html", "list"}));
}

// The disk fills after a part of the save: nothing changes but the error.
TEST(SaveList, ADiskThatFillsPartWayLeavesTheOldFiles) {
    const std::vector<ChartRow> rows = ManyRows();
    for (const ListFormat format : kFileFormats) {
        const std::size_t size = Written(rows, format).size();
        for (const std::size_t room : {std::size_t{0}, size / 2, size - 1}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " " + std::to_string(room));
            TempTree tree;
            const std::string path = tree.File("out/list", "the old list");
            SystemCallFaults faults;
            faults.calls().write = WriteUntilFull;
            g_room = room;
            EXPECT_EQ(CauseOf([&] { SaveList(rows, Layout(), format, path); }),
                      FileError::Cause::kDiskFull);
            EXPECT_EQ(ReadWholeFile(path), "the old list");
            EXPECT_EQ(NamesIn(tree.Path("out")), std::vector<std::string>{"list"});
        }
    }
    // A table: the disk fills in its first file, in its last.
    const TableFiles table = WriteTable(rows, Layout(), {});
    const std::size_t all = table.page.size() + table.header_json.size() + table.data_json.size();
    for (const std::size_t room : {std::size_t{100}, all - 1}) {
        SCOPED_TRACE(room);
        TempTree tree;
        tree.File("out/index.html", "old page");
        tree.File("out/header.json", "old header");
        SystemCallFaults faults;
        faults.calls().write = WriteUntilFull;
        g_room = room;
        EXPECT_EQ(CauseOf([&] { SaveList(rows, Layout(), ListFormat::kTable, tree.Path("out")); }),
                  FileError::Cause::kDiskFull);
        EXPECT_EQ(ReadWholeFile(tree.Path("out/index.html")), "old page");
        EXPECT_EQ(ReadWholeFile(tree.Path("out/header.json")), "old header");
        EXPECT_EQ(NamesIn(tree.Path("out")),
                  (std::vector<std::string>{"header.json", "index.html"}));
    }
}

// A table's file that is not a regular file of its own (a FIFO, which would
// hold the save up or take the bytes, a link, a folder) is refused before any
// file changes.
TEST(SaveList, ATableOverWhatIsNotARegularFileIsRefused) {
    const std::vector<ChartRow> rows = ManyRows();
    struct Case {
        const char* name;
        void (*make)(TempTree& tree);
        const char* odd;  // the file that is not regular
    } const cases[] = {
        {"a FIFO",
         [](TempTree& tree) { ASSERT_EQ(::mkfifo(tree.Path("out/data.json").c_str(), 0644), 0); },
         "data.json"},
        {"a link to a file",
         [](TempTree& tree) {
             tree.File("elsewhere", "another file");
             ASSERT_EQ(
                 ::symlink(tree.Path("elsewhere").c_str(), tree.Path("out/header.json").c_str()),
                 0);
         },
         "header.json"},
        {"a folder", [](TempTree& tree) { tree.Folder("out/data.json"); }, "data.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.File("out/index.html", "old page");
        c.make(tree);
        // A reader on the FIFO, so that a save that wrote into it would not
        // hang the test.
        const int reader = ::open(tree.Path("out/data.json").c_str(), O_RDONLY | O_NONBLOCK);
        try {
            SaveList(rows, Layout(), ListFormat::kTable, tree.Path("out"));
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), FileError::Cause::kAccessDenied);
            EXPECT_EQ(error.path(), tree.Path(std::string("out/") + c.odd));
        }
        if (reader >= 0) {
            ::close(reader);
        }
        EXPECT_EQ(ReadWholeFile(tree.Path("out/index.html")), "old page");
        EXPECT_EQ(NamesIn(tree.Path("out")).size(), 2u);
    }
}

// A table of rows without digests is refused before any file is touched.
TEST(SaveList, ATableOfRowsWithoutDigestsChangesNothing) {
    TempTree tree;
    tree.File("out/index.html", "old page");
    EXPECT_THROW(
        SaveList({MakeRow("J", "/J/S/a.bms")}, Layout(), ListFormat::kTable, tree.Path("out")),
        std::invalid_argument);
    EXPECT_EQ(NamesIn(tree.Path("out")), std::vector<std::string>{"index.html"});
    EXPECT_EQ(ReadWholeFile(tree.Path("out/index.html")), "old page");
}

}  // namespace
}  // namespace korvel
