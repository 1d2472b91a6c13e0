// The search and list runs end to end: status texts, the clear column, and
// what a failed run leaves behind.
#include "list_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "file_error.h"
#include "search_run.h"
#include "status_bytes.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using testing::kAnalysisLabel;
using testing::kSearchLabel;

const Text kPageHead =
    "<html><head><title>KORVEL</title></head>\r\n"
    "<body text=black bgcolor=mistyrose><center><h1>KORVEL</h1>\r\n";
const Text kPageEnd = "</center></table></body></html>\r\n";
const Text kTableHead =
    "\r\n"
    "<table border=1 bgcolor=white width=90%>\r\n"
    "<tr bgcolor=lightskyblue>\r\n"
    "<th nowrap align=center><font color=white>GENRE</font></th>\r\n"
    "<th nowrap align=center><font color=white>TITLE</font></th>\r\n"
    "<th nowrap align=center><font color=white>PLAYLEVEL</font></th>\r\n"
    "<th nowrap align=center><font color=white>ARTIST</font></th>\r\n"
    "</tr>\r\n"
    "\r\n";

const Text kFullChart = "#GENRE g\r\n#TITLE t\r\n#PLAYLEVEL 2\r\n#ARTIST a\r\n";
const Text kFullRow =
    "<tr>\r\n"
    "<td nowrap align=center>g</td>\r\n"
    "<td nowrap align=center>t</td>\r\n"
    "<td nowrap align=center>\x81\x9A\x81\x9A\x81\x99\x81\x99\x81\x99\x81\x99</td>\r\n"  // ★★☆☆☆☆
    "<td nowrap align=center>a</td>\r\n"
    "</tr>\r\n"
    "\r\n";

TEST(ListRunTest, StatusTexts) {
    EXPECT_EQ(SearchStatusText(0), kSearchLabel + "0");
    EXPECT_EQ(ListStatusText(12), kAnalysisLabel + "12");

    testing::TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    tree.File("Top/b.bms", "#TITLE b\r\n#PLAYLEVEL 1\r\n");  // no genre, no artist
    tree.File("Jk/Song/c.bms", kFullChart);
    CChartFinder finder;
    EXPECT_EQ(RunSearch(finder, tree.root(), false), kSearchLabel + "3");

    Text page;
    Text status = "before";
    RunList(ListOptions{}, tree.root(), finder, page, status);
    EXPECT_EQ(status, kAnalysisLabel + "2");
    EXPECT_EQ(finder.GetSize(), 0) << "a list run uses up the entries";
    EXPECT_EQ(finder.GetCount(), 0);
}

TEST(ListRunTest, ClearColumnFromTheFoldersClearList) {
    testing::TempTree tree;
    tree.File("Jk/Song/a.bms", kFullChart);
    tree.File("Jk/Song/b.bms", kFullChart);
    tree.File("clear.dat", "Jk\\Song\\a.bms 2007/01/02\r\n");
    CChartFinder finder;
    RunSearch(finder, tree.root(), false);
    ASSERT_EQ(finder.GetSize(), 2);

    Text page;
    Text status;
    RunList(ListOptions{false, true, true}, tree.root() + "/", finder, page, status);

    const Text clear_head =
        "<th nowrap align=center><font color=white>CLEAR</font></th>\r\n</tr>\r\n";
    EXPECT_NE(page.find("ARTIST</font></th>\r\n" + clear_head), Text::npos);
    EXPECT_NE(page.find("<tr><td nowrap align=center>Jk</td></tr>"), Text::npos);
    const Text cleared =
        "<td nowrap align=center>a</td>\r\n<td nowrap align=center>\x81\x9B</td>\r\n";  // ○
    const Text not_cleared =
        "<td nowrap align=center>a</td>\r\n<td nowrap align=center>\x81\x7E</td>\r\n";  // ×
    EXPECT_NE(page.find(cleared), Text::npos);
    EXPECT_NE(page.find(not_cleared), Text::npos);
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, MissingClearListStopsTheRunBeforeAnyChart) {
    testing::TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    CChartFinder finder;
    RunSearch(finder, tree.root(), false);
    ASSERT_EQ(finder.GetSize(), 1);
    // Reading the chart now would fail with another cause and path.
    std::filesystem::remove(tree.Path("Top/a.bms"));
    tree.Folder("Top/a.bms");

    Text page;
    Text status = "previous";
    try {
        RunList(ListOptions{false, true, false}, tree.root(), finder, page, status);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        EXPECT_EQ(error.path(), tree.root() + "/clear.dat");
    }
    const Text clear_head_cell = "<th nowrap align=center><font color=white>CLEAR</font></th>\r\n";
    Text expected_head = kTableHead;
    expected_head.insert(expected_head.find("</tr>"), clear_head_cell);
    EXPECT_EQ(page, kPageHead + expected_head);
    EXPECT_EQ(finder.GetSize(), 1);
    EXPECT_EQ(status, "previous");
}

TEST(ListRunTest, ChartDeletedAfterTheSearch) {
    testing::TempTree tree;
    tree.File("Top/t.bms", kFullChart);
    const std::string deleted = tree.File("Jk/Song/a.bms", kFullChart);
    CChartFinder finder;
    RunSearch(finder, tree.root(), false);
    ASSERT_EQ(finder.GetSize(), 2);
    std::filesystem::remove(deleted);

    Text page;
    Text status = "previous";
    try {
        RunList(ListOptions{}, tree.root(), finder, page, status);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        EXPECT_EQ(error.path(), deleted);
    }
    EXPECT_EQ(page, kPageHead + kTableHead + kFullRow) << "the part before the chart stays";
    EXPECT_EQ(finder.GetSize(), 2) << "the entries stay for another run";
    EXPECT_EQ(finder.GetCount(), 2);
    EXPECT_EQ(status, "previous");

    EXPECT_EQ(RunSearch(finder, tree.root(), false), kSearchLabel + "1");
    RunList(ListOptions{}, tree.root(), finder, page, status);
    EXPECT_EQ(page, kPageHead + kTableHead + kFullRow + kPageEnd);
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, SplitByJukeWithoutEntriesGivesNoTable) {
    testing::TempTree tree;
    tree.File("loose.bms", kFullChart);  // directly in the search folder: not listed
    CChartFinder finder;
    EXPECT_EQ(RunSearch(finder, tree.root(), false), kSearchLabel + "0");

    Text page = "old page";
    Text status;
    RunList(ListOptions{false, false, true}, tree.root(), finder, page, status);
    EXPECT_EQ(page, kPageHead + kPageEnd);
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, ReportsProgress) {
    testing::TempTree tree;
    for (int i = 0; i < 257; ++i) {
        tree.File("Top/" + std::to_string(i) + ".bms", kFullChart);
    }
    CChartFinder finder;
    RunSearch(finder, tree.root(), false);

    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    Text page;
    Text status;
    RunList(ListOptions{}, tree.root(), finder, page, status,
            [&](std::int32_t done, std::int32_t total) { calls.emplace_back(done, total); });
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{256, 257}, {257, 257}};
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace korvel
