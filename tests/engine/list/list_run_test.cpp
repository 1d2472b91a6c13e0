// The search and list runs end to end: status texts, the clear column, what a
// failed or stopped run leaves behind, and a second run over the same search.
#include "list/list_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_error.h"
#include "list/list_output.h"
#include "list/search_run.h"
#include "page_builder.h"
#include "shared_texts.h"
#include "status_bytes.h"
#include "temp_tree.h"
#include "working_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "system_call_faults.h"
#endif

namespace korvel {
namespace {

using namespace korvel::testing;

const Text kFullChart = "#GENRE g\r\n#TITLE t\r\n#PLAYLEVEL 2\r\n#ARTIST a\r\n";
const Lines kFullRow = Row({"g", "t", Gauge(2, 4), "a"});

// A search of `folder` in the juke layout (or every subfolder).
SearchResult Search(const std::string& folder, bool subfolders = false) {
    return RunSearch(SearchFolder(folder), SearchOptions{subfolders, false});
}

TEST(ListRunTest, StatusTexts) {
    EXPECT_EQ(SearchStatusText(0), kSearchLabel + "0");
    EXPECT_EQ(ListStatusText(12), kAnalysisLabel + "12");

    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    tree.File("Top/b.bms", "#TITLE b\r\n#PLAYLEVEL 1\r\n");  // no genre, no artist
    tree.File("Jk/Song/c.bms", kFullChart);
    const SearchResult search = Search(tree.root());
    EXPECT_EQ(search.outcome, RunOutcome::kDone);
    EXPECT_EQ(search.finder.GetCount(), 3);

    const ListResult list = RunList(search, ListOptions{});
    EXPECT_EQ(list.outcome, RunOutcome::kDone);
    EXPECT_EQ(list.missing_fields, 2);
    ASSERT_EQ(list.rows.size(), 3u);
    // Each row names what its chart lacks ("TOP DIRECTORY" charts stand
    // first, in the reverse of their found order).
    EXPECT_EQ(list.rows[0].entry.path, fs::PathToText(ToNative(tree.Path("Top/b.bms"))));
    EXPECT_EQ(MissingKeys(list.rows[0].header), (std::vector<TextView>{"#GENRE", "#ARTIST"}));
    EXPECT_EQ(MissingKeys(list.rows[1].header), std::vector<TextView>{});
}

TEST(ListRunTest, ASecondRunListsTheSameChartsAgain) {
    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    tree.File("Jk/Song/c.bms", kFullChart);
    const SearchResult search = Search(tree.root());

    const Text first = WritePage(RunList(search, ListOptions{false, true}));
    EXPECT_EQ(search.finder.GetSize(), 2) << "the search stays for another run";
    const ListResult second = RunList(search, ListOptions{false, true});
    EXPECT_EQ(WritePage(second), first);
    EXPECT_EQ(second.missing_fields, 0);
}

TEST(ListRunTest, ClearColumnFromTheFoldersClearList) {
    TempTree tree;
    tree.File("Jk/Song/a.bms", kFullChart);
    tree.File("Jk/Song/b.bms", kFullChart);
    tree.File("clear.dat", "Jk\\Song\\a.bms 2007/01/02\r\n");
    const SearchResult search = Search(tree.root() + "/");
    ASSERT_EQ(search.finder.GetSize(), 2);

    Lines expected = kPageHead;
    Append(expected, Heading("Jk"));
    Append(expected, TableLines(true));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", kClearedMark}));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", kNotClearedMark}));
    expected.push_back(kPageEnd);
    EXPECT_EQ(WritePage(RunList(search, ListOptions{true, true})), Join(expected));
}

// The run lists what the search found, with the clear list of the folder the
// search searched, in its layout: nothing of it is taken from anywhere else.
TEST(ListRunTest, TheRunTakesItsFolderAndLayoutFromTheSearch) {
    TempTree tree;
    tree.File("A/Jk/Song/a.bms", kFullChart);
    tree.File("A/clear.dat", "Jk/Song/a.bms\r\n");
    tree.File("B/clear.dat", "");
    const SearchResult search = [&] {
        WorkingFolder in_root(tree.root());
        return Search("A");
    }();
    // The working folder is another one now: "A" would name nothing there.
    WorkingFolder in_b(tree.Path("B"));
    const ListResult list = RunList(search, ListOptions{true, false});
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].clear, ClearMark::kCleared);
    EXPECT_FALSE(list.page.subfolders);
    EXPECT_TRUE(RunList(Search(tree.Path("A"), true), ListOptions{}).page.subfolders);
}

TEST(ListRunTest, MissingClearListStopsTheRunBeforeAnyChart) {
    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    const SearchResult search = Search(tree.root());
    ASSERT_EQ(search.finder.GetSize(), 1);
    // Reading the chart now would fail with another cause and path.
    std::filesystem::remove(tree.Path("Top/a.bms"));
    tree.Folder("Top/a.bms");

    try {
        RunList(search, ListOptions{true, false});
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        EXPECT_EQ(error.path(), fs::PathToText(ToNative(JoinPath(tree.root(), "clear.dat"))));
    }
}

// clear.dat and the result cache read beside the walk give the run what it
// reads itself; a clear.dat that cannot be read fails the run when taken.
TEST(ListRunTest, InputsReadAheadOfTheRunAreWhatItWouldRead) {
    TempTree tree;
    tree.File("Jk/Song/a.bms", kFullChart);
    tree.File("Jk/Song/b.bms", kFullChart);
    tree.File("clear.dat", "Jk/Song/b.bms\r\n");
    const fs::FolderPath folder = SearchFolder(tree.root());
    const ListOptions options{true, true};
    ListInputsAhead inputs(folder, options);
    const SearchResult search = RunSearch(folder, {});
    EXPECT_EQ(WritePage(RunList(search, options, inputs.Take())),
              WritePage(RunList(search, options)));

    std::filesystem::remove(tree.Path("clear.dat"));
    ListInputsAhead missing(folder, options);
    try {
        missing.Take();
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
    }
}

TEST(ListRunTest, ChartDeletedAfterTheSearch) {
    TempTree tree;
    tree.File("Top/t.bms", kFullChart);
    const std::string deleted = tree.File("Jk/Song/a.bms", kFullChart);
    const SearchResult search = Search(tree.root());
    ASSERT_EQ(search.finder.GetSize(), 2);
    std::filesystem::remove(deleted);

    for (const unsigned readers : {0u, kDefaultReaders}) {
        try {
            RunList(search, ListOptions{}, {}, readers);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
            EXPECT_EQ(error.path(), fs::PathToText(ToNative(deleted)));
        }
        EXPECT_EQ(search.finder.GetSize(), 2) << "the entries stay for another run";
    }

    const SearchResult again = Search(tree.root());
    EXPECT_EQ(again.finder.GetCount(), 1);
    Lines after = kPageHead;
    after.push_back("");
    Append(after, TableLines());
    Append(after, kFullRow);
    after.push_back(kPageEnd);
    EXPECT_EQ(WritePage(RunList(again, ListOptions{})), Join(after));
}

TEST(ListRunTest, ReportsProgressAndStopsWhenAsked) {
    TempTree tree;
    for (int i = 0; i < 5; ++i) {
        tree.File("Top/" + std::to_string(i) + ".bms", kFullChart);
    }
    const SearchResult search = Search(tree.root());

    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    ListObserver observer;
    observer.progress = [&](std::int32_t done, std::int32_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    EXPECT_EQ(RunList(search, ListOptions{}, observer).outcome, RunOutcome::kDone);
    const std::vector<std::pair<std::int32_t, std::int32_t>> every_chart = {{0, 5}, {1, 5}, {2, 5},
                                                                            {3, 5}, {4, 5}, {5, 5}};
    EXPECT_EQ(calls, every_chart);

    // Stopped before the third chart.
    observer.progress = [](std::int32_t done, std::int32_t) { return done < 2; };
    const ListResult stopped = RunList(search, ListOptions{}, observer);
    EXPECT_EQ(stopped.outcome, RunOutcome::kStopped);
    EXPECT_EQ(stopped.rows.size(), 2u);
}

// Each row gets the digests of its own chart's bytes when the run is asked
// for them, however the charts are read, and none otherwise.
TEST(ListRunTest, DigestsOfEachChartWhenAsked) {
    TempTree tree;
    const std::string charts[] = {kFullChart, "#TITLE b\r\n\x1A" + std::string(100000, 'x'), ""};
    for (int i = 0; i < 3; ++i) {
        tree.File("Top/" + std::to_string(i) + ".bms", charts[i]);
    }
    const SearchResult search = Search(tree.root());
    ListOptions options;
    for (const ChartRow& row : RunList(search, options).rows) {
        EXPECT_FALSE(row.hashes.has_value());
    }
    options.hashes = true;
    for (const unsigned readers : {0u, kDefaultReaders}) {
        const ListResult list = RunList(search, options, {}, readers);
        ASSERT_EQ(list.rows.size(), 3u);
        for (const ChartRow& row : list.rows) {
            std::ifstream file(std::filesystem::path(row.entry.native), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file), {}};
            ChartDigest digest;
            digest.Add(bytes.data(), bytes.size());
            const ChartHashes expected = digest.Finish();
            ASSERT_TRUE(row.hashes.has_value()) << readers;
            EXPECT_EQ(row.hashes->md5, expected.md5) << readers;
            EXPECT_EQ(row.hashes->sha256, expected.sha256) << readers;
        }
    }
}

// Folders and charts named with "GET_JUKE" are listed like any other.
TEST(ListRunTest, GetJukeInFolderAndChartNamesIsListedLikeAnyOther) {
    TempTree tree;
    tree.File("XGET_JUKE/Song/GET_JUKE.bms", "#TITLE in-juke\r\n");
    tree.File("XGET_JUKE/GET_JUKE.bms", "#TITLE top\r\n");

    Lines expected = kPageHead;
    Append(expected, Heading("TOP DIRECTORY"));
    Append(expected, TableLines());
    Append(expected, Row({kNotFoundCell, "top", kNotFoundCell, kNotFoundCell}));
    Append(expected, kCloseTable);
    Append(expected, Heading("XGET_JUKE"));
    Append(expected, TableLines());
    Append(expected, Row({kNotFoundCell, "in-juke", kNotFoundCell, kNotFoundCell}));
    expected.push_back(kPageEnd);
    EXPECT_EQ(MakePage(tree.root(), PageOptions{false, false, true}), Join(expected));

    tree.File("GET_JUKE.bms", "#TITLE plain\r\n");
    const Text all = MakePage(tree.root(), PageOptions{true, false, false});
    for (const char* title : {"in-juke", "top", "plain"}) {
        EXPECT_NE(all.find("<td nowrap align=center>" + Text(title) + "</td>"), Text::npos)
            << title;
    }
}

#ifndef _WIN32  // the system-call table, file times set by hand
// The result cache of these tests, in a folder of their own.
class CacheFolder {
public:
    CacheFolder() { ::setenv("XDG_CACHE_HOME", m_tree.root().c_str(), 1); }
    ~CacheFolder() { ::unsetenv("XDG_CACHE_HOME"); }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

    TempTree m_tree;
};

// Opening a chart fails: a run that still makes its rows took every chart
// from the cache.
int OpenNoChart(const char* path, int flags, mode_t mode) {
    const std::string name = path;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bms") == 0) {
        errno = EIO;
        return -1;
    }
    return fs::posix::RealSystemCalls().open(path, flags, mode);
}

// A list run with the cache, and whether it opened no chart.
struct CachedRun {
    std::string page;
    std::string csv;
    bool read_nothing = false;
};

CachedRun ListWithCache(const SearchResult& search, bool hashes, bool show_clear = false) {
    ListOptions options{show_clear, true, hashes, true};
    CachedRun run;
    {
        testing::SystemCallFaults faults;
        faults.calls().open = OpenNoChart;
        try {
            const ListResult list = RunList(search, options);
            run.read_nothing = true;
            run.page = WritePage(list);
            run.csv = WriteList(list, ListFormat::kCsv, hashes);
            return run;
        } catch (const FileError&) {
        }
    }
    const ListResult list = RunList(search, options);
    run.page = WritePage(list);
    run.csv = WriteList(list, ListFormat::kCsv, hashes);
    return run;
}

// Waits until the charts just written were last changed longer ago than the
// cache's clock tick (two seconds): only then does it trust their results.
void WaitForTheChartsToSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

// Listing with the cache gives the very bytes of reading every chart; a
// second list of an unchanged collection opens no chart, and a chart that
// changed in any way is read again.
TEST(ListRunCacheTest, TheCacheGivesTheBytesOfReadingEveryChart) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Top/a.bms", kFullChart);
    tree.File("S/Jk/Song/b.bms", "#TITLE \x8B\xC8 <b>\r\n#PLAYLEVEL 12\r\n");  // 曲
    tree.File("S/Jk/Song/c.bms", "\xEF\xBB\xBF#TITLE \xE6\xA1\x9C\r\n");       // 桜 in UTF-8
    tree.File("S/Jk/Song/d.bms", "#TITLE \xBB\xE7\xB6\xFB\r\n#ARTIST \xBB\xE7\r\n");  // 사랑 사
    tree.File("S/clear.dat", "Jk/Song/b.bms\r\n");
    // The modification time of a.bms, to put back after it is rewritten.
    struct stat before {};
    ::stat(tree.Path("S/Top/a.bms").c_str(), &before);
    WaitForTheChartsToSettle();
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    const ListResult read = RunList(search, ListOptions{true, true, true, false});
    const std::string page = WritePage(read);
    const std::string csv = WriteList(read, ListFormat::kCsv, true);

    const CachedRun first = ListWithCache(search, false, true);
    EXPECT_FALSE(first.read_nothing);
    EXPECT_EQ(first.page, page);
    const CachedRun second = ListWithCache(search, false, true);
    EXPECT_TRUE(second.read_nothing);
    EXPECT_EQ(second.page, page);
    // The digests were not kept by a run without them: read once more.
    const CachedRun with_hashes = ListWithCache(search, true, true);
    EXPECT_FALSE(with_hashes.read_nothing);
    EXPECT_EQ(with_hashes.csv, csv);
    const CachedRun again = ListWithCache(search, true, true);
    EXPECT_TRUE(again.read_nothing);
    EXPECT_EQ(again.csv, csv);

    // Rewritten with as many bytes and its old times put back (touch -d):
    // the change time tells it.
    tree.File("S/Top/a.bms", "#GENRE x\r\n#TITLE u\r\n#PLAYLEVEL 2\r\n#ARTIST a\r\n");
    const struct timespec old[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, tree.Path("S/Top/a.bms").c_str(), old, 0);
    const CachedRun rewritten = ListWithCache(search, false, true);
    EXPECT_FALSE(rewritten.read_nothing);
    EXPECT_NE(rewritten.page.find("<td nowrap align=center>u</td>"), std::string::npos);
    EXPECT_EQ(rewritten.page, WritePage(RunList(search, ListOptions{true, true, false, false})));
}

// A chart modified within the clock's tick before its result would be kept is
// not trusted: every list reads it again.
TEST(ListRunCacheTest, AChartJustWrittenIsReadAgain) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Top/a.bms", kFullChart);
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    ListWithCache(search, false);
    EXPECT_FALSE(ListWithCache(search, false).read_nothing);
}

// A cache that is damaged, cannot be written, or sits where no cache folder
// can be made costs time, never the run or its bytes.
TEST(ListRunCacheTest, ACacheThatFailsNeverFailsTheRun) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Top/a.bms", kFullChart);
    tree.File("S/Top/b.bms", "#TITLE b\r\n");
    WaitForTheChartsToSettle();
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    const std::string page = WritePage(RunList(search, ListOptions{}));
    ListWithCache(search, false);
    ASSERT_TRUE(ListWithCache(search, false).read_nothing);

    // Every cache file cut short: read again, the same page, and kept anew.
    for (const auto& file : std::filesystem::recursive_directory_iterator(cache.m_tree.root())) {
        if (file.is_regular_file()) {
            std::filesystem::resize_file(file.path(), file.file_size() / 2);
        }
    }
    const CachedRun damaged = ListWithCache(search, false);
    EXPECT_FALSE(damaged.read_nothing);
    EXPECT_EQ(damaged.page, WritePage(RunList(search, ListOptions{false, true, false, false})));
    EXPECT_TRUE(ListWithCache(search, false).read_nothing);

    // A full disk under the cache, and no cache folder at all.
    {
        testing::SystemCallFaults faults;
        faults.calls().write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        ListOptions options;
        options.use_cache = true;
        EXPECT_EQ(WritePage(RunList(search, options)), page);
    }
    ::setenv("XDG_CACHE_HOME", "/proc/no-cache-here", 1);
    ListOptions options;
    options.use_cache = true;
    EXPECT_EQ(WritePage(RunList(search, options)), page);
}
#endif

#ifndef _WIN32  // raw Shift_JIS names, which Windows names never are
// A tree built to trip the finder and the reader up: two names with one text
// (あ.bms in UTF-8 and in raw Shift_JIS), a text that maps back to another
// name (é&#9829;.bms beside é♥.bms), a first-level folder whose raw name ends
// in a lone lead byte, Japanese names, charts with fields missing. Each chart
// has a title of its own, so the page tells which file was read.
class AdversarialTree : public ::testing::Test {
protected:
    void SetUp() override {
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
                const std::string title = "chart" + std::to_string(id++);
                // Every third chart lacks its genre and artist.
                const std::string chart = id % 3 == 0
                                              ? "#TITLE " + title + "\r\n"
                                              : "#GENRE g\r\n#TITLE " + title + "\r\n#ARTIST a\r\n";
                m_tree.File(std::string("S/") + folder + name, chart);
                m_titles.push_back(title);
            }
        }
    }

    // The titles on `page`, in page order.
    static std::vector<std::string> TitlesOn(const Text& page) {
        std::vector<std::string> found;
        const std::string cell = "<td nowrap align=center>chart";
        for (auto pos = page.find(cell); pos != Text::npos; pos = page.find(cell, pos + 1)) {
            const auto begin = pos + cell.size() - 5;
            found.push_back(page.substr(begin, page.find('<', begin) - begin));
        }
        return found;
    }

    TempTree m_tree;
    std::vector<std::string> m_titles;
};

TEST_F(AdversarialTree, EveryListedChartIsTheFileThatWasFound) {
    for (const bool subfolders : {false, true}) {
        SCOPED_TRACE(subfolders ? "every subfolder" : "juke layout");
        const SearchResult search = RunSearch(SearchFolder(m_tree.Path("S")), {subfolders, false});
        const ListResult list = RunList(search, ListOptions{false, !subfolders});
        ASSERT_EQ(list.outcome, RunOutcome::kDone);
        std::vector<std::string> listed = TitlesOn(WritePage(list));
        EXPECT_EQ(static_cast<std::int32_t>(listed.size()), search.finder.GetSize());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(std::unique(listed.begin(), listed.end()), listed.end()) << "each file once";
        // Every chart lies in a first-level or a song folder: both layouts list all.
        std::vector<std::string> expected = m_titles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(AdversarialTree, ReadingAheadGivesTheRowsOfReadingOneByOne) {
    for (const bool subfolders : {false, true}) {
        SCOPED_TRACE(subfolders ? "every subfolder" : "juke layout");
        const SearchResult search = RunSearch(SearchFolder(m_tree.Path("S")), {subfolders, false});
        const ListOptions options{false, !subfolders};
        const ListResult one_by_one = RunList(search, options, {}, 0);
        for (const unsigned readers : {1u, 3u, kDefaultReaders}) {
            const ListResult ahead = RunList(search, options, {}, readers);
            EXPECT_EQ(WritePage(ahead), WritePage(one_by_one)) << readers;
            EXPECT_EQ(ahead.missing_fields, one_by_one.missing_fields) << readers;
        }

        // A chart that cannot be opened any more, half way down the list:
        // the same error however the charts are read.
        const std::int32_t failing = search.finder.GetSize() / 2;
        const fs::NativeString gone = search.finder.GetAt(failing).native;
        const fs::NativeString kept = gone + ".kept";
        std::filesystem::rename(gone, kept);
        std::vector<Text> error_paths;
        for (const unsigned readers : {0u, kDefaultReaders}) {
            try {
                RunList(search, options, {}, readers);
                ADD_FAILURE() << "no FileError";
            } catch (const FileError& error) {
                EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
                error_paths.push_back(error.path());
            }
        }
        ASSERT_EQ(error_paths.size(), 2u);
        EXPECT_EQ(error_paths[0], search.finder.GetAt(failing).path);
        EXPECT_EQ(error_paths[1], error_paths[0]);

        // A folder in its place is no chart: passed over, the same either way.
        std::filesystem::create_directory(gone);
        const ListResult passed_over = RunList(search, options, {}, 0);
        EXPECT_TRUE(passed_over.rows[static_cast<std::size_t>(failing)].header.passed_over);
        EXPECT_EQ(WritePage(RunList(search, options, {}, kDefaultReaders)), WritePage(passed_over));
        std::filesystem::remove(gone);
        std::filesystem::rename(kept, gone);
    }
}

#endif

}  // namespace
}  // namespace korvel
