// The search and list runs end to end: status texts, the clear column, what a
// failed or stopped run leaves behind, and a second run over the same search.
#include "list_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "file_error.h"
#include "page_builder.h"
#include "search_run.h"
#include "status_bytes.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// All four header fields are filled, so a chart with this text adds nothing to the count in the
// list status.
const Text kFullChart = "#GENRE g\r\n#TITLE t\r\n#PLAYLEVEL 2\r\n#ARTIST a\r\n";
// The row that kFullChart gives without the clear column. Its level 2 becomes Gauge(2, 4), so the
// two constants have to change together.
const Lines kFullRow = Row({"g", "t", Gauge(2, 4), "a"});

// Searches `folder` in the juke layout into `finder`; the search status.
Text Search(CChartFinder& finder, const Text& folder) {
    Text status;
    // The run's result is dropped, and callers judge the search by the status text and by the size
    // of the finder.
    RunSearch(finder, folder, SearchOptions{}, status);
    return status;
}

// The search status counts charts, while the list status counts missing fields. One incomplete
// chart without genre and artist therefore gives 2, not 1.
TEST(ListRunTest, StatusTexts) {
    EXPECT_EQ(SearchStatusText(0), kSearchLabel + "0");
    EXPECT_EQ(ListStatusText(12), kAnalysisLabel + "12");

    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    tree.File("Top/b.bms", "#TITLE b\r\n#PLAYLEVEL 1\r\n");  // no genre, no artist
    tree.File("Jk/Song/c.bms", kFullChart);
    CChartFinder finder;
    EXPECT_EQ(Search(finder, tree.root()), kSearchLabel + "3");

    Text page;
    // A text that no run produces, so that the check below proves the status was replaced.
    Text status = "before";
    EXPECT_EQ(RunList(ListOptions{}, tree.root(), finder, page, status), RunResult::kDone);
    EXPECT_EQ(status, kAnalysisLabel + "2");
}

// A list run must leave the finder's entries as they were, since the second run here has no search
// before it.
TEST(ListRunTest, ASecondRunListsTheSameChartsAgain) {
    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    tree.File("Jk/Song/c.bms", kFullChart);
    CChartFinder finder;
    Search(finder, tree.root());

    Text first;
    Text status;
    // The three options are, in order, the all-subfolders layout, the clear column and the split
    // by juke.
    RunList(ListOptions{false, false, true}, tree.root(), finder, first, status);
    EXPECT_EQ(finder.GetSize(), 2) << "the search stays for another run";
    Text second;
    RunList(ListOptions{false, false, true}, tree.root(), finder, second, status);
    EXPECT_EQ(second, first);
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, ClearColumnFromTheFoldersClearList) {
    TempTree tree;
    tree.File("Jk/Song/a.bms", kFullChart);
    tree.File("Jk/Song/b.bms", kFullChart);
    // An entry names the chart relative to the search folder, with backslashes, although the tree
    // is built with forward slashes. It has to match for a.bms, while b.bms has no entry and gets
    // the other mark.
    tree.File("clear.dat", "Jk\\Song\\a.bms 2007/01/02\r\n");
    CChartFinder finder;
    Search(finder, tree.root());
    ASSERT_EQ(finder.GetSize(), 2);

    Text page;
    Text status;
    // The folder is passed with a trailing slash here and without one elsewhere. Both clear.dat
    // and the relative chart paths must still be found.
    RunList(ListOptions{false, true, true}, tree.root() + "/", finder, page, status);

    Lines expected = kPageHead;
    Append(expected, Heading("Jk"));
    Append(expected, TableLines(true));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", "\x81\x9B"}));  // ○
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", "\x81\x7E"}));  // ×
    expected.push_back(kPageEnd);
    EXPECT_EQ(page, Join(expected));
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, MissingClearListStopsTheRunBeforeAnyChart) {
    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    CChartFinder finder;
    Search(finder, tree.root());
    ASSERT_EQ(finder.GetSize(), 1);
    // Reading the chart now would fail with another cause and path.
    std::filesystem::remove(tree.Path("Top/a.bms"));
    // With the chart merely deleted, its error would carry kFileNotFound as well. A folder under
    // its name makes opening it fail with kAccessDenied, so the cause checked below can only come
    // from the clear list.
    tree.Folder("Top/a.bms");

    Text page;
    Text status = "previous";
    try {
        RunList(ListOptions{false, true, false}, tree.root(), finder, page, status);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        EXPECT_EQ(error.path(), testing::JoinPath(tree.root(), "clear.dat"));
    }
    // The head and the table with its clear column are already on the page when the error is
    // thrown. No row and no page end follow.
    Lines expected = kPageHead;
    expected.push_back("");
    Append(expected, TableLines(true));
    EXPECT_EQ(page, Join(expected));
    EXPECT_EQ(status, "previous");
}

// The Top chart is listed before the deleted one, so the run fails with exactly one row written.
// That shows both what is kept and where the page breaks off.
TEST(ListRunTest, ChartDeletedAfterTheSearch) {
    TempTree tree;
    tree.File("Top/t.bms", kFullChart);
    const std::string deleted = tree.File("Jk/Song/a.bms", kFullChart);
    CChartFinder finder;
    Search(finder, tree.root());
    ASSERT_EQ(finder.GetSize(), 2);
    std::filesystem::remove(deleted);

    Lines before = kPageHead;
    before.push_back("");
    Append(before, TableLines());
    Append(before, kFullRow);
    // With 0 readers the charts are read one by one, otherwise they are read ahead. Page, error
    // and status must not depend on which it is.
    for (const unsigned readers : {0u, kDefaultReaders}) {
        Text page;
        Text status = "previous";
        try {
            RunList(ListOptions{}, tree.root(), finder, page, status, {}, readers);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
            EXPECT_EQ(error.path(), deleted);
        }
        EXPECT_EQ(page, Join(before)) << "the part before the chart, and nothing after it";
        EXPECT_EQ(finder.GetSize(), 2) << "the entries stay for another run";
        EXPECT_EQ(status, "previous");
    }

    // A new search replaces the finder's entries instead of adding to them: the status is 1, not
    // 3.
    EXPECT_EQ(Search(finder, tree.root()), kSearchLabel + "1");
    Text page;
    Text status;
    RunList(ListOptions{}, tree.root(), finder, page, status);
    // The deleted chart is no longer an entry, so the page is the earlier partial one, now closed
    // by its end.
    Lines after = before;
    after.push_back(kPageEnd);
    EXPECT_EQ(page, Join(after));
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, SplitByJukeWithoutEntriesGivesNoTable) {
    TempTree tree;
    tree.File("loose.bms", kFullChart);  // directly in the search folder: not listed
    CChartFinder finder;
    EXPECT_EQ(Search(finder, tree.root()), kSearchLabel + "0");

    // Old content must be gone after the run, because the page is replaced and not appended to.
    Text page = "old page";
    Text status;
    RunList(ListOptions{false, false, true}, tree.root(), finder, page, status);
    // When split by juke, a table is started by a group. Without entries there is no group, so the
    // page end follows the head directly.
    Lines expected = kPageHead;
    expected.push_back(kPageEnd);
    EXPECT_EQ(page, Join(expected));
    EXPECT_EQ(status, kAnalysisLabel + "0");
}

TEST(ListRunTest, ReportsProgressAndStopsWhenAsked) {
    TempTree tree;
    // The five charts have the same text, so the expected rows do not depend on the order of the
    // files.
    for (int i = 0; i < 5; ++i) {
        tree.File("Top/" + std::to_string(i) + ".bms", kFullChart);
    }
    CChartFinder finder;
    Search(finder, tree.root());

    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    Text page;
    Text status = "previous";
    ListObserver observer;
    observer.progress = [&](std::int32_t done, std::int32_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    EXPECT_EQ(RunList(ListOptions{}, tree.root(), finder, page, status, observer),
              RunResult::kDone);
    // Five charts give six calls: one before each chart with the number already done, and a last
    // one with 5 of 5.
    const std::vector<std::pair<std::int32_t, std::int32_t>> every_chart = {{0, 5}, {1, 5}, {2, 5},
                                                                            {3, 5}, {4, 5}, {5, 5}};
    EXPECT_EQ(calls, every_chart);

    // Stopped before the third chart: no row after the second, status kept.
    observer.progress = [](std::int32_t done, std::int32_t) { return done < 2; };
    // The finished run above has overwritten the status, so it is set again to show that a stopped
    // run leaves it alone.
    status = "previous";
    EXPECT_EQ(RunList(ListOptions{}, tree.root(), finder, page, status, observer),
              RunResult::kStopped);
    // The callback agrees at 0 and 1 and refuses at 2, which leaves two rows. A stopped page has
    // no page end, just like a failed one.
    Lines two_rows = kPageHead;
    two_rows.push_back("");
    Append(two_rows, TableLines());
    Append(two_rows, kFullRow);
    Append(two_rows, kFullRow);
    EXPECT_EQ(page, Join(two_rows));
    EXPECT_EQ(status, "previous");
}

TEST(ListRunTest, NamesEachChartWithMissingFields) {
    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    tree.File("Top/b.bms", "#TITLE b\r\n#PLAYLEVEL 1\r\n");
    CChartFinder finder;
    Search(finder, tree.root());

    std::vector<std::pair<Text, std::vector<TextView>>> missing;
    ListObserver observer;
    observer.missing = [&](const Text& path, const std::vector<TextView>& keys) {
        // The vector is copied, but its TextViews still point at the text of the keys. That text
        // has to outlive the callback for the comparison after the run.
        missing.emplace_back(path, keys);
    };
    Text page;
    Text status;
    RunList(ListOptions{}, tree.root(), finder, page, status, observer);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].first, tree.Path("Top/b.bms"));
    // One call per chart carries all its missing keys, genre before artist. The complete a.bms is
    // not reported.
    EXPECT_EQ(missing[0].second, (std::vector<TextView>{"#GENRE", "#ARTIST"}));
}

#ifndef _WIN32  // raw Shift_JIS names, which Windows names never are
// A tree built to trip the finder and the reader up: two names with one text
// (あ.bms in UTF-8 and in raw Shift_JIS), a text that maps back to another
// name (é&#9829;.bms beside é♥.bms), a first-level folder whose raw name ends
// in a lone lead byte, Japanese names, charts with fields missing. Each chart
// has a title of its own, so the page tells which file was read.
class AdversarialTree : public ::testing::Test {
protected:
    void SetUp() override {
        // "Pack\x81/" holds charts directly in a first-level folder, the other three in a song
        // folder. 0x81 is a Shift_JIS lead byte and a backslash is a valid trail byte, so a
        // separator after that name can be mistaken for half a character.
        const char* const folders[] = {
            "Juke/Song/", "Pack\x81/Song/", "Pack\x81/",
            "\xE8\xAD\x9C\xE9\x9D\xA2/\x8B\xC8/",  // 譜面/曲 (UTF-8, then raw Shift_JIS)
        };
        const char* const names[] = {
            "\xE3\x81\x82.bms",          // あ.bms in UTF-8
            "\x82\xA0.bms",              // あ.bms, raw Shift_JIS
            "\xC3\xA9&#9829;.bms",       // é&#9829;.bms
            "\xC3\xA9\xE2\x99\xA5.bms",  // é♥.bms
            "plain.bms",
        };
        int id = 0;
        for (const char* folder : folders) {
            for (const char* name : names) {
                // Four folders times five names give chart0 to chart19. The id is already raised
                // when it is tested below, so chart2 is the first one without genre and artist (3
                // % 3 == 0), then chart5, up to chart17.
                const std::string title = "chart" + std::to_string(id++);
                // Every third chart lacks its genre and artist.
                const std::string chart = id % 3 == 0
                                              ? "#TITLE " + title + "\r\n"
                                              : "#GENRE g\r\n#TITLE " + title + "\r\n#ARTIST a\r\n";
                tree.File(std::string("S/") + folder + name, chart);
                titles.push_back(title);
            }
        }
    }

    // The titles on `page`, in page order.
    static std::vector<std::string> TitlesOn(const Text& page) {
        std::vector<std::string> found;
        const std::string cell = "<td nowrap align=center>chart";
        for (auto pos = page.find(cell); pos != Text::npos; pos = page.find(cell, pos + 1)) {
            // The search text ends in the five letters of "chart", which belong to the title.
            // Stepping back over them puts begin right after the tag, and the title runs to the
            // next "<", as in "chart12</td>".
            const auto begin = pos + cell.size() - 5;
            found.push_back(page.substr(begin, page.find('<', begin) - begin));
        }
        return found;
    }

    TempTree tree;
    // In order of creation, which need not be the page order, so tests sort both sides before
    // comparing.
    std::vector<std::string> titles;
};

// If a file were opened through its text name, two names with one text would lead to the same
// file. One title would then appear twice and another not at all, which the checks below catch.
TEST_F(AdversarialTree, EveryListedChartIsTheFileThatWasFound) {
    for (const bool subfolders : {false, true}) {
        SCOPED_TRACE(subfolders ? "every subfolder" : "juke layout");
        CChartFinder finder;
        Text status;
        RunSearch(finder, tree.Path("S"), SearchOptions{subfolders, false}, status);
        Text page;
        ASSERT_EQ(RunList(ListOptions{subfolders, false, !subfolders}, tree.Path("S"), finder, page,
                          status),
                  RunResult::kDone);
        std::vector<std::string> listed = TitlesOn(page);
        EXPECT_EQ(static_cast<std::int32_t>(listed.size()), finder.GetSize());
        std::sort(listed.begin(), listed.end());
        // std::unique finds only neighbouring duplicates, so it relies on the sort above.
        EXPECT_EQ(std::unique(listed.begin(), listed.end()), listed.end()) << "each file once";
        // Every chart lies in a first-level or a song folder: both layouts list all.
        std::vector<std::string> expected = titles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(AdversarialTree, ReadingAheadGivesThePageOfReadingOneByOne) {
    for (const bool subfolders : {false, true}) {
        SCOPED_TRACE(subfolders ? "every subfolder" : "juke layout");
        CChartFinder finder;
        Text status;
        RunSearch(finder, tree.Path("S"), SearchOptions{subfolders, false}, status);
        const ListOptions options{subfolders, false, !subfolders};
        Text one_by_one;
        Text one_by_one_status;
        // Reading with 0 readers is the reference for the other reader counts.
        RunList(options, tree.Path("S"), finder, one_by_one, one_by_one_status, {}, 0);
        for (const unsigned readers : {1u, 3u, kDefaultReaders}) {
            Text page;
            Text ahead_status;
            RunList(options, tree.Path("S"), finder, page, ahead_status, {}, readers);
            EXPECT_EQ(page, one_by_one) << readers;
            EXPECT_EQ(ahead_status, one_by_one_status) << readers;
        }

        // A chart that cannot be opened any more, half way down the list:
        // the same error, and the same page up to it.
        const std::int32_t failing = finder.GetSize() / 2;
        // The native path is needed to reach the file on disk, since the text form of some names
        // here fits more than one file.
        const fs::NativeString gone = finder.GetNativePath(failing);
        const fs::NativeString kept = gone + ".kept";
        std::filesystem::rename(gone, kept);
        // The folder takes the chart's place, so the path still exists but cannot be read as a
        // chart.
        std::filesystem::create_directory(gone);
        std::vector<std::pair<Text, Text>> outcomes;  // page, error path
        for (const unsigned readers : {0u, kDefaultReaders}) {
            Text page;
            Text untouched = "previous";
            try {
                RunList(options, tree.Path("S"), finder, page, untouched, {}, readers);
                ADD_FAILURE() << "no FileError";
            } catch (const FileError& error) {
                EXPECT_EQ(error.cause(), FileError::Cause::kAccessDenied);
                outcomes.emplace_back(page, error.path());
            }
            EXPECT_EQ(untouched, "previous");
        }
        // A run that did not throw adds no outcome, so the size is checked before the two are
        // indexed.
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[0], outcomes[1]);
        // The index counts from 0, so it is also the number of charts before the failing one: with
        // 20 entries, index 10 leaves ten titles.
        EXPECT_EQ(TitlesOn(outcomes[0].first).size(), static_cast<std::size_t>(failing));
        // The folder must go before the file can take its name back. The next layout searches the
        // same tree and needs it complete.
        std::filesystem::remove(gone);
        std::filesystem::rename(kept, gone);
    }
}

#endif

}  // namespace
}  // namespace korvel
