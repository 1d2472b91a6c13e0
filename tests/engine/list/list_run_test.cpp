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
#include "list/search_run.h"
#include "output/csv_writer.h"
#include "page_builder.h"
#include "shared_texts.h"
#include "status_bytes.h"
#include "temp_tree.h"
#include "working_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
    EXPECT_EQ(search.entries.size(), 3u);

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

    const Text first = PageOf(RunList(search, ListOptions{false, true}), {false, true});
    EXPECT_EQ(search.entries.size(), 2u) << "the search stays for another run";
    const ListResult second = RunList(search, ListOptions{false, true});
    EXPECT_EQ(PageOf(second, {false, true}), first);
    EXPECT_EQ(second.missing_fields, 0);
}

TEST(ListRunTest, ClearColumnFromTheFoldersClearList) {
    TempTree tree;
    tree.File("Jk/Song/a.bms", kFullChart);
    tree.File("Jk/Song/b.bms", kFullChart);
    tree.File("clear.dat", "Jk\\Song\\a.bms 2007/01/02\r\n");
    const SearchResult search = Search(tree.root() + "/");
    ASSERT_EQ(search.entries.size(), 2u);

    Lines expected = kPageHead;
    Append(expected, Heading("Jk"));
    Append(expected, TableLines(true));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", kClearedMark}));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", kNotClearedMark}));
    expected.push_back(kPageEnd);
    EXPECT_EQ(PageOf(RunList(search, ListOptions{true, true}), {true, true}), Join(expected));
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
}

TEST(ListRunTest, MissingClearListStopsTheRunBeforeAnyChart) {
    TempTree tree;
    tree.File("Top/a.bms", kFullChart);
    const SearchResult search = Search(tree.root());
    ASSERT_EQ(search.entries.size(), 1u);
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
    EXPECT_EQ(PageOf(RunList(search, options, inputs.Take()), options),
              PageOf(RunList(search, options), options));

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
    ASSERT_EQ(search.entries.size(), 2u);
    std::filesystem::remove(deleted);

    for (const unsigned readers : {0u, kDefaultReaders}) {
        try {
            RunList(search, ListOptions{}, {}, readers);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
            EXPECT_EQ(error.path(), fs::PathToText(ToNative(deleted)));
        }
        EXPECT_EQ(search.entries.size(), 2u) << "the entries stay for another run";
    }

    const SearchResult again = Search(tree.root());
    EXPECT_EQ(again.entries.size(), 1u);
    Lines after = kPageHead;
    after.push_back("");
    Append(after, TableLines());
    Append(after, kFullRow);
    after.push_back(kPageEnd);
    EXPECT_EQ(PageOf(RunList(again, ListOptions{})), Join(after));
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

// Opening a chart to read it fails: a run that still makes its rows took
// every chart from the cache.
int OpenNoChart(const char* path, int flags, mode_t mode) {
    const std::string name = path;
    if ((flags & O_PATH) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".bms") == 0) {
        errno = EIO;
        return -1;
    }
    return fs::posix::RealSystemCalls().open(path, flags, mode);
}

// The CSV of `list`, with the digests when `hashes`.
std::string CsvOf(const ListResult& list, bool hashes) {
    ListLayout layout;
    layout.hashes = hashes;
    return WriteCsv(list.rows, layout);
}

// A list run with the cache, and whether it opened no chart.
struct CachedRun {
    std::string page;
    std::string csv;
    bool read_nothing = false;
};

// A time long enough after the charts of a test were written for their
// results to be kept: the tests need not wait for the clock's tick to pass.
std::int64_t Later() {
    return fs::FileClockNow() + std::int64_t{60} * 1000000000;
}

// A list run with the cache, its results kept at the times `clock` tells.
CachedRun ListWithCache(const SearchResult& search, bool hashes, bool show_clear = false,
                        const FileClock& clock = Later) {
    const ListOptions options{show_clear, true, hashes, true};
    const auto inputs = [&] {
        ListInputs read = ReadListInputs(search.folder, ListOptions{show_clear});
        read.cache = ResultCache::ForFolder(search.folder.native, clock);
        return read;
    };
    CachedRun run;
    {
        testing::SystemCallFaults faults;
        faults.calls().open = OpenNoChart;
        try {
            const ListResult list = RunList(search, options, inputs());
            run.read_nothing = true;
            run.page = PageOf(list, options);
            run.csv = CsvOf(list, hashes);
            return run;
        } catch (const FileError&) {
        }
    }
    const ListResult list = RunList(search, options, inputs());
    run.page = PageOf(list, options);
    run.csv = CsvOf(list, hashes);
    return run;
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
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    const ListResult read = RunList(search, ListOptions{true, true, true, false});
    const std::string page = PageOf(read, {true, true});
    const std::string csv = CsvOf(read, true);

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
    EXPECT_EQ(rewritten.page,
              PageOf(RunList(search, ListOptions{true, true, false, false}), {true, true}));
}

// A cached chart's details come back with it, but the files it needs are
// looked for again in its folder each run: a sound added since is found,
// though the chart is the same.
TEST(ListRunCacheTest, MissingFilesAreLookedForAgainEachRun) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Jk/Song/a.bms", kFullChart);
    tree.File("S/Jk/Song/Kick.WAV");
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    ASSERT_EQ(search.entries.size(), 1u);
    const ChartEntry& entry = search.entries[0];
    {
        ResultCache kept = ResultCache::ForFolder(search.folder.native, Later);
        ResultCache::Result result;
        result.hashes = ChartHashes{std::string(32, 'a'), std::string(64, 'b')};
        result.details.emplace().notes = 5;
        result.used_files = {"kick.wav", "snare.wav"};
        kept.Keep(entry.native, *fs::IdentityOf(entry.native), result);
        ASSERT_TRUE(kept.Save());
    }
    ListOptions options;
    options.hashes = true;
    options.use_cache = true;
    options.details = true;
    const auto run = [&] {
        testing::SystemCallFaults faults;
        faults.calls().open = OpenNoChart;  // every chart from the cache
        ListInputs inputs;
        inputs.cache = ResultCache::ForFolder(search.folder.native, Later);
        return RunList(search, options, std::move(inputs));
    };
    const ListResult before = run();
    ASSERT_TRUE(before.rows[0].details);
    EXPECT_EQ(before.rows[0].details.Get().notes, 5u);
    EXPECT_EQ(before.rows[0].details.Get().missing_files, std::vector<Text>{"snare.wav"});
    tree.File("S/Jk/Song/snare.ogg");
    const ListResult after = run();
    ASSERT_TRUE(after.rows[0].details);
    EXPECT_EQ(after.rows[0].details.Get().missing_files, std::vector<Text>());
    // A run without details has none.
    options.details = false;
    EXPECT_FALSE(run().rows[0].details);
}

// A chart modified within the clock's tick before its result would be kept is
// not trusted: every list reads it again.
TEST(ListRunCacheTest, AChartJustWrittenIsReadAgain) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Top/a.bms", kFullChart);
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    ListWithCache(search, false, false, fs::FileClockNow);
    EXPECT_FALSE(ListWithCache(search, false, false, fs::FileClockNow).read_nothing);
}

// The file system of every file: vfat, which keeps no change time.
int g_fstatfs_calls = 0;
int FstatfsVfat(int fd, struct statfs* info) {
    ++g_fstatfs_calls;
    const int result = fs::posix::RealSystemCalls().fstatfs(fd, info);
    info->f_type = 0x4d44;
    return result;
}

// Where the file system keeps no change time, a chart rewritten with its old
// times put back looks unchanged: its cached result is not used, and the file
// system is asked once, not for each chart.
TEST(ListRunCacheTest, NoCacheOnAFileSystemWithoutChangeTimes) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Top/a.bms", kFullChart);
    tree.File("S/Top/b.bms", "#TITLE b\r\n");
    tree.File("S/Jk/c.bms", "#TITLE c\r\n");
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    const ListOptions options{false, true, false, true};
    const auto run = [&](int (*fstatfs)(int, struct statfs*)) {
        ListInputs inputs = ReadListInputs(search.folder, ListOptions{});
        inputs.cache = ResultCache::ForFolder(search.folder.native, Later);
        testing::SystemCallFaults faults;
        faults.calls().open = OpenNoChart;
        faults.calls().fstatfs = fstatfs;
        RunList(search, options, std::move(inputs));
    };
    ListWithCache(search, false);
    EXPECT_NO_THROW(run(fs::posix::RealSystemCalls().fstatfs));
    g_fstatfs_calls = 0;
    EXPECT_THROW(run(FstatfsVfat), FileError);
    EXPECT_EQ(g_fstatfs_calls, 1);
    // Nor is a result kept there: a run on the real file system reads again.
    ListWithCache(search, false);
    {
        ListInputs inputs = ReadListInputs(search.folder, ListOptions{});
        inputs.cache = ResultCache::ForFolder(search.folder.native, Later);
        testing::SystemCallFaults faults;
        faults.calls().fstatfs = FstatfsVfat;
        RunList(search, options, std::move(inputs));
    }
    EXPECT_THROW(run(fs::posix::RealSystemCalls().fstatfs), FileError);
}

// The chart a read rewrites in place at its end, as another program may
// while the run reads it: its inode, its new bytes (as many as before).
ino_t g_rewritten_inode = 0;
std::string g_rewritten_path;
std::string g_new_bytes;

ssize_t ReadThenRewrite(int fd, void* buffer, size_t size) {
    const ssize_t count = fs::posix::RealSystemCalls().read(fd, buffer, size);
    struct stat info {};
    if (count == 0 && g_rewritten_inode != 0 && ::fstat(fd, &info) == 0 &&
        info.st_ino == g_rewritten_inode) {
        g_rewritten_inode = 0;
        const int out = ::open(g_rewritten_path.c_str(), O_WRONLY);
        EXPECT_EQ(::pwrite(out, g_new_bytes.data(), g_new_bytes.size(), 0),
                  static_cast<ssize_t>(g_new_bytes.size()));
        ::close(out);
        // A modification time of its own, whatever the clock's tick.
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, g_rewritten_path.c_str(), times, 0);
    }
    return count;
}

// A chart rewritten while it is read was read as it was: its result must not
// be kept under the identity it has after the rewrite, or every later run
// would give its old title and digests for its new bytes.
TEST(ListRunCacheTest, AChartRewrittenWhileItIsReadKeepsNoResult) {
    CacheFolder cache;
    TempTree tree;
    g_rewritten_path = tree.File("S/Top/a.bms", "#TITLE ---\r\n");
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    for (const unsigned readers : {0u, kDefaultReaders}) {
        SCOPED_TRACE(readers);
        tree.File("S/Top/a.bms", "#TITLE old\r\n");
        g_new_bytes = "#TITLE new\r\n";
        struct stat info {};
        ASSERT_EQ(::stat(g_rewritten_path.c_str(), &info), 0);
        g_rewritten_inode = info.st_ino;
        const ListOptions options{false, false, true, true};
        ListInputs inputs;
        inputs.cache = ResultCache::ForFolder(search.folder.native, Later);
        {
            testing::SystemCallFaults faults;
            faults.calls().read = ReadThenRewrite;
            const ListResult during = RunList(search, options, std::move(inputs), {}, readers);
            ASSERT_EQ(during.rows.size(), 1u);
            EXPECT_EQ(during.rows[0].header.values[ChartHeader::kTitle], "old");
        }
        ASSERT_EQ(g_rewritten_inode, 0u) << "the chart was rewritten";
        const CachedRun after = ListWithCache(search, true);
        EXPECT_FALSE(after.read_nothing);
        EXPECT_NE(after.page.find("<td nowrap align=center>new</td>"), std::string::npos);
        EXPECT_EQ(after.csv, CsvOf(RunList(search, ListOptions{false, false, true}), true));
    }
}

// A cache that is damaged, cannot be written, or sits where no cache folder
// can be made costs time, never the run or its bytes.
TEST(ListRunCacheTest, ACacheThatFailsNeverFailsTheRun) {
    CacheFolder cache;
    TempTree tree;
    tree.File("S/Top/a.bms", kFullChart);
    tree.File("S/Top/b.bms", "#TITLE b\r\n");
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), {});
    const std::string page = PageOf(RunList(search, ListOptions{}));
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
    EXPECT_EQ(damaged.page,
              PageOf(RunList(search, ListOptions{false, true, false, false}), {false, true}));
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
        EXPECT_EQ(PageOf(RunList(search, options)), page);
    }
    ::setenv("XDG_CACHE_HOME", "/proc/no-cache-here", 1);
    ListOptions options;
    options.use_cache = true;
    EXPECT_EQ(PageOf(RunList(search, options)), page);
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
        std::vector<std::string> listed = TitlesOn(PageOf(list, {false, !subfolders}));
        EXPECT_EQ(listed.size(), search.entries.size());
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
            EXPECT_EQ(PageOf(ahead, options), PageOf(one_by_one, options)) << readers;
            EXPECT_EQ(ahead.missing_fields, one_by_one.missing_fields) << readers;
        }
        // A search used up by its run: its entries move into the rows while
        // the readers ahead still read the charts after them.
        for (const unsigned readers : {0u, 3u, kDefaultReaders}) {
            SearchResult used_up = search;
            const ListResult moved = RunList(std::move(used_up), options,
                                             ReadListInputs(search.folder, options), {}, readers);
            EXPECT_EQ(CsvOf(moved, false), CsvOf(one_by_one, false)) << readers;
            EXPECT_EQ(PageOf(moved, options), PageOf(one_by_one, options)) << readers;
        }

        // A chart that cannot be opened any more, half way down the list:
        // the same error however the charts are read.
        const ChartEntry& failing = search.entries[search.entries.size() / 2];
        const fs::NativeString gone = failing.native;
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
        EXPECT_EQ(error_paths[0], failing.path);
        EXPECT_EQ(error_paths[1], error_paths[0]);

        // A folder in its place is no chart: passed over, the same either way.
        std::filesystem::create_directory(gone);
        const ListResult passed_over = RunList(search, options, {}, 0);
        EXPECT_TRUE(passed_over.rows[search.entries.size() / 2].header.passed_over);
        EXPECT_EQ(PageOf(RunList(search, options, {}, kDefaultReaders), options),
                  PageOf(passed_over, options));
        std::filesystem::remove(gone);
        std::filesystem::rename(kept, gone);
    }
}

#endif

}  // namespace
}  // namespace korvel
