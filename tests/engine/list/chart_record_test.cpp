// CChartRecord: a chart read into a row from its entry, the missing fields
// summed over a run, an unreadable chart, and the clear mark.
#include "list/chart_record.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/file_error.h"
#include "output/page_writer.h"
#include "page_builder.h"
#include "shared_texts.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

TEST(ChartRecordTest, ReadsAChartIntoARowAndCountsWhatIsMissing) {
    TempTree tree;
    const std::string full = tree.File("Jk/Song/a.bms", "#GENRE g\r\n#TITLE t<1>\r\n");
    const std::string bare = tree.File("Jk/Song/b.bms", "#BPM 120\r\n");
    CChartRecord record;

    EXPECT_EQ(record.ReadChart(EntryAt(full, "Jk")), "Jk");
    const ChartRow& row = record.GetRow();
    EXPECT_EQ(row.entry.path, fs::PathToText(ToNative(full)));
    EXPECT_EQ(row.header.values[ChartHeader::kTitle], "t<1>");
    EXPECT_EQ(row.clear, ClearMark::kNone);
    EXPECT_EQ(record.GetErrorCount(), 2);
    // The page writer's row of it (the page puts an empty line after it).
    EXPECT_EQ(TableRow(record.GetRow(), false) + "\r\n",
              Join(Row({"g", "t&lt;1&gt;", kNotFoundCell, kNotFoundCell})));

    EXPECT_EQ(record.ReadChart(EntryAt(bare, "TOP DIRECTORY")), "TOP DIRECTORY");
    EXPECT_EQ(record.GetErrorCount(), 6) << "summed over every chart read";
    EXPECT_EQ(MissingKeys(record.GetRow().header).size(), 4u);
}

TEST(ChartRecordTest, UnopenableChartRaisesAndKeepsTheRow) {
    TempTree tree;
    const std::string good = tree.File("good.bms", "#TITLE kept\r\n#GENRE g\r\n");
    CChartRecord record;
    record.ReadChart(EntryAt(good));
    const std::int32_t errors = record.GetErrorCount();

    const std::string missing = tree.Path("missing.bms");
    try {
        record.ReadChart(EntryAt(missing, "Jk"));
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        EXPECT_EQ(error.path(), fs::PathToText(ToNative(missing)));
    }
    EXPECT_EQ(record.GetRow().entry.path, fs::PathToText(ToNative(good)));
    EXPECT_EQ(record.GetRow().header.values[ChartHeader::kTitle], "kept");
    EXPECT_EQ(record.GetErrorCount(), errors);
}

// One record serves a whole run: the mark is set anew for every chart.
TEST(ChartRecordTest, MarksEachChartOfARun) {
    TempTree tree;
    tree.File("clear.dat", "JK/SONG/B.BMS\r\n");
    const fs::FolderPath folder = SearchFolder(tree.root());
    CChartRecord record;
    record.LoadClearList(folder);

    record.ReadChart(EntryAt(tree.File("Jk/Song/b.bms"), "Jk"));
    record.MarkClear(folder.text);
    EXPECT_EQ(record.GetRow().clear, ClearMark::kCleared);
    EXPECT_NE(TableRow(record.GetRow(), true).find(kClearedMark), Text::npos);

    record.ReadChart(EntryAt(tree.File("Jk/Song/a.bms"), "Jk"));
    record.MarkClear(folder.text);
    EXPECT_EQ(record.GetRow().clear, ClearMark::kNotCleared);
    EXPECT_NE(TableRow(record.GetRow(), true).find(kNotClearedMark), Text::npos);
}

}  // namespace
}  // namespace korvel
