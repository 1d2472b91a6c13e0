// The error branches of the Linux file-system layer, run by putting faults
// into its system calls: interrupted calls are retried, a failing disk is
// reported with its cause, a failed save leaves the old page and no
// temporary file, a scan out of descriptors retries once and then fails, and
// a list run goes on with the threads the system gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "charts/chart_finder.h"
#include "charts/chart_read_ahead.h"
#include "charts/chart_reading.h"
#include "file_bytes.h"
#include "file_operations.h"
#include "folder_names.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/staged_file.h"
#include "list/list_run.h"
#include "list/search_run.h"
#include "page_builder.h"
#include "search_folder.h"
#include "system_call_faults.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using fs::posix::RealSystemCalls;
using testing::CauseOf;
using testing::EntryAt;
using testing::NamesIn;
using testing::ReadWholeFile;
using testing::SearchFolder;
using testing::SystemCallFaults;
using testing::TempTree;
using Cause = FileError::Cause;

// What the faulty calls below do: fail `fail_calls` times with `error` after
// `good_calls` calls that work.
int g_good_calls = 0;
int g_fail_calls = 0;
int g_error = 0;
std::string g_name;  // openat fails only for this name

void Arm(int good_calls, int fail_calls, int error) {
    g_good_calls = good_calls;
    g_fail_calls = fail_calls;
    g_error = error;
}

// True when this call is to fail, errno set.
bool Fails() {
    if (g_good_calls > 0) {
        --g_good_calls;
        return false;
    }
    if (g_fail_calls > 0) {
        --g_fail_calls;
        errno = g_error;
        return true;
    }
    return false;
}

ssize_t FaultyRead(int fd, void* buffer, size_t size) {
    // Short reads besides: a chart comes in pieces of at most 7 bytes.
    return Fails() ? -1 : RealSystemCalls().read(fd, buffer, size < 7 ? size : 7);
}
ssize_t FaultyWrite(int fd, const void* buffer, size_t size) {
    return Fails() ? -1 : RealSystemCalls().write(fd, buffer, size < 3 ? size : 3);
}
int FaultyFsync(int fd) {
    return Fails() ? -1 : RealSystemCalls().fsync(fd);
}
int FaultyRename(int from_folder, const char* from, int to_folder, const char* to) {
    return Fails() ? -1 : RealSystemCalls().renameat(from_folder, from, to_folder, to);
}
int FaultyOpenAt(int folder, const char* path, int flags, mode_t mode) {
    if (path == g_name && Fails()) {
        return -1;
    }
    return RealSystemCalls().openat(folder, path, flags, mode);
}
// open by a whole path fails for the same name, the path's last.
int FaultyOpen(const char* path, int flags, mode_t mode) {
    const std::string whole = path;
    if (whole.size() > g_name.size() &&
        whole.compare(whole.size() - g_name.size() - 1, std::string::npos, "/" + g_name) == 0 &&
        Fails()) {
        return -1;
    }
    return RealSystemCalls().open(path, flags, mode);
}

const Text kChart = "#GENRE g\r\n#TITLE a title longer than a read\r\n#ARTIST x\r\n";

TEST(InjectedFaults, InterruptedAndShortReadsAreRetried) {
    TempTree tree;
    const Text path = tree.File("a.bms", kChart);
    SystemCallFaults faults;
    faults.calls().read = FaultyRead;
    Arm(1, 3, EINTR);
    const ChartReading reading = ReadChartAt(EntryAt(path), {});
    EXPECT_EQ(reading.header.values[ChartHeader::kTitle], "a title longer than a read");
    EXPECT_EQ(reading.header.values[ChartHeader::kArtist], "x");
}

TEST(InjectedFaults, AReadErrorMidChartIsReportedWithThePath) {
    TempTree tree;
    const Text path = tree.File("a.bms", kChart);
    SystemCallFaults faults;
    faults.calls().read = FaultyRead;
    Arm(2, 1, EIO);
    try {
        ReadChartAt(EntryAt(path), {});
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), Cause::kHardIO);
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.os_error(), EIO);
        EXPECT_NE(std::string(error.what()).find(std::strerror(EIO)), std::string::npos);
    }
}

TEST(InjectedFaults, InterruptedAndShortWritesAreRetried) {
    TempTree tree;
    const std::string path = tree.File("page.html", "old");
    SystemCallFaults faults;
    faults.calls().write = FaultyWrite;
    Arm(1, 2, EINTR);
    fs::WriteFileAtomically(path, "a new page\r\n");
    EXPECT_EQ(ReadWholeFile(path), "a new page\r\n");
}

TEST(InjectedFaults, AFailedSaveLeavesTheOldPageAndNoTemporaryFile) {
    struct Case {
        const char* name;
        void (*arm)(fs::posix::SystemCalls&);
        int good_calls;  // of the faulty call, before it fails
        int error;
        Cause cause;
    } const cases[] = {
        // The first write works, so the temporary file is half written.
        {"disk full", [](fs::posix::SystemCalls& calls) { calls.write = FaultyWrite; }, 1, ENOSPC,
         Cause::kDiskFull},
        {"quota", [](fs::posix::SystemCalls& calls) { calls.write = FaultyWrite; }, 1, EDQUOT,
         Cause::kDiskFull},
        {"fsync", [](fs::posix::SystemCalls& calls) { calls.fsync = FaultyFsync; }, 0, EIO,
         Cause::kHardIO},
        {"rename", [](fs::posix::SystemCalls& calls) { calls.renameat = FaultyRename; }, 0, EACCES,
         Cause::kAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string path = tree.File("out/page.html", "the old page");
        SystemCallFaults faults;
        c.arm(faults.calls());
        Arm(c.good_calls, 1, c.error);
        try {
            fs::WriteFileAtomically(path, "a new page, longer than one write");
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause);
            EXPECT_EQ(error.path(), path);
        }
        EXPECT_EQ(ReadWholeFile(path), "the old page");
        EXPECT_EQ(NamesIn(tree.Path("out")), std::vector<std::string>{"page.html"});
    }
}

// Files written as one: a write that fails on the last of them, a rename
// that fails (a file another user owns in a shared folder, one made
// immutable) leaves every one as it was, those renamed before put back. No temporary
// file stays either way.
TEST(InjectedFaults, AFailedWriteOfSeveralFilesLeavesTheOldOnes) {
    struct Case {
        const char* name;
        void (*arm)(fs::posix::SystemCalls& calls);
        int good_calls;
        std::vector<std::string> after;  // the three files' contents
    } const cases[] = {
        // Writes of at most 3 bytes: two calls for each file of 6 bytes.
        {"disk full on the last",
         [](fs::posix::SystemCalls& calls) { calls.write = FaultyWrite; },
         5,
         {"old a", "old b", "old c"}},
        {"fsync of the last",
         [](fs::posix::SystemCalls& calls) { calls.fsync = FaultyFsync; },
         2,
         {"old a", "old b", "old c"}},
        {"second rename",
         [](fs::posix::SystemCalls& calls) { calls.renameat = FaultyRename; },
         1,
         {"old a", "old b", "old c"}},
        {"last rename",
         [](fs::posix::SystemCalls& calls) { calls.renameat = FaultyRename; },
         2,
         {"old a", "old b", "old c"}},

    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::vector<std::string> paths = {
            tree.File("out/a", "old a"), tree.File("out/b", "old b"), tree.File("out/c", "old c")};
        SystemCallFaults faults;
        c.arm(faults.calls());
        Arm(c.good_calls, 1, ENOSPC);
        EXPECT_THROW(fs::WriteFilesAtomically(
                         {{paths[0], "new  a"}, {paths[1], "new  b"}, {paths[2], "new  c"}}),
                     FileError);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(ReadWholeFile(paths[i]), c.after[i]);
        }
        EXPECT_EQ(NamesIn(tree.Path("out")), (std::vector<std::string>{"a", "b", "c"}));
    }
}

// Out of descriptors (or memory) for a folder, the scan gives up what it
// keeps and takes the folder by its path once more; when that fails too, the
// search fails with the folder's FileError. Only a folder that refuses access
// or is gone is passed over (it lost every chart below it without a word).
// How the system shows the links of the test below: following one is
// refused (as fs.protected_symlinks refuses a link another user planted in
// /tmp), or one is owned by another user in a folder shared as /tmp is.
bool g_refuse_to_follow = false;
bool g_planted_in_shared_folder = false;

int FstatatOfPlantedLinks(int folder, const char* path, struct stat* info, int flags) {
    if (g_refuse_to_follow && (flags & AT_SYMLINK_NOFOLLOW) == 0 &&
        std::strcmp(path, "planted.html") == 0) {
        errno = EACCES;
        return -1;
    }
    const int result = RealSystemCalls().fstatat(folder, path, info, flags);
    if (result == 0 && g_planted_in_shared_folder && (flags & AT_SYMLINK_NOFOLLOW) != 0 &&
        std::strcmp(path, "planted.html") == 0) {
        info->st_uid = ::geteuid() + 1;
    }
    return result;
}

int FstatOfASharedFolder(int fd, struct stat* info) {
    const int result = RealSystemCalls().fstat(fd, info);
    if (result == 0 && g_planted_in_shared_folder && S_ISDIR(info->st_mode)) {
        info->st_mode |= S_ISVTX | S_IWOTH;
        info->st_uid = ::geteuid() + 2;
    }
    return result;
}

// A link the kernel refuses to follow is that refusal, not a link that leads
// nowhere whose named file may be made; and a link that leads nowhere, put in
// a shared folder by another user, is not followed either. Either way the
// save fails and the file the link names is neither replaced nor made. The
// same link of the saver's own, or in a folder of its own, is followed.
TEST(InjectedFaults, ALinkAnotherUserPlantedIsNotFollowed) {
    TempTree tree;
    tree.File("secret", "root's own");
    const struct {
        const char* what;
        const char* leads_to;
        bool refused;
        bool planted;
    } cases[] = {
        {"following refused", "../secret", true, false},
        {"leading nowhere, planted", "../made-by-root", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = tree.Link("shared/planted.html", c.leads_to);
        SystemCallFaults faults;
        faults.calls().fstatat = FstatatOfPlantedLinks;
        faults.calls().fstat = FstatOfASharedFolder;
        g_refuse_to_follow = c.refused;
        g_planted_in_shared_folder = c.planted;
        EXPECT_EQ(CauseOf([&] { fs::WriteFileAtomically(link, "page"); }), Cause::kAccessDenied);
        g_refuse_to_follow = false;
        g_planted_in_shared_folder = false;
        EXPECT_EQ(ReadWholeFile(tree.Path("secret")), "root's own");
        EXPECT_FALSE(std::filesystem::exists(tree.Path("made-by-root")));
        EXPECT_EQ(NamesIn(tree.Path("shared")), std::vector<std::string>{"planted.html"});
        std::filesystem::remove(link);
    }
    const std::string own = tree.Link("shared/planted.html", "../made");
    fs::WriteFileAtomically(own, "page");
    EXPECT_EQ(ReadWholeFile(tree.Path("made")), "page");
}

TEST(InjectedFaults, AScanShortOfDescriptorsRetriesOnceThenFails) {
    const struct Case {
        const char* what;
        int fail_calls;  // of openat, and of open by path, for folder "b"
        int error;
        std::optional<Cause> cause;  // nothing: the search went on
        int charts;
        bool skipped;
    } cases[] = {
        {"one EMFILE", 1, EMFILE, std::nullopt, 3, false},
        {"one ENFILE", 1, ENFILE, std::nullopt, 3, false},
        {"one ENOMEM", 1, ENOMEM, std::nullopt, 3, false},
        {"EMFILE again", 2, EMFILE, Cause::kTooManyOpenFiles, 0, false},
        {"ENFILE again", 2, ENFILE, Cause::kTooManyOpenFiles, 0, false},
        {"ENOMEM again", 2, ENOMEM, Cause::kGeneric, 0, false},
        {"access refused", 1, EACCES, std::nullopt, 2, true},
        {"gone", 1, ENOENT, std::nullopt, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        tree.File("S/a/Song/a.bms");
        tree.File("S/b/Song/b.bms");
        tree.File("S/c/Song/c.bms");
        SystemCallFaults faults;
        faults.calls().openat = FaultyOpenAt;
        faults.calls().open = FaultyOpen;
        g_name = "b";
        Arm(0, c.fail_calls, c.error);

        std::vector<SkippedFolder> skipped;
        ScanObserver observer;
        observer.skipped = [&](const SkippedFolder& folder) { skipped.push_back(folder); };
        FoundCharts found;
        try {
            found = FindCharts(SearchFolder(tree.Path("S")),
                               FindOptions{ScanMode::kJukeSearchFolder}, observer);
            EXPECT_FALSE(found.stopped);
            EXPECT_EQ(c.cause, std::nullopt) << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause);
            EXPECT_EQ(error.path(), tree.Path("S/b"));
            EXPECT_EQ(error.os_error(), c.error);
            continue;
        }
        EXPECT_EQ(static_cast<int>(found.entries.size()), c.charts);
        ASSERT_EQ(skipped.size(), c.skipped ? 1u : 0u);
        if (c.skipped) {
            EXPECT_EQ(skipped[0].reason, SkippedFolder::Reason::kUnreadable);
            EXPECT_EQ(skipped[0].path, tree.Path("S/b"));
            EXPECT_EQ(skipped[0].os_error, c.error);
        }
    }
}

struct dirent* FaultyReaddir(DIR* dir) {
    return Fails() ? nullptr : RealSystemCalls().readdir(dir);
}

// A search folder whose listing breaks off is no search: a FileError, not
// the charts listed before the break. A folder below it keeps what it listed.
TEST(InjectedFaults, AListingThatBreaksOffFailsOnlyForTheSearchFolder) {
    TempTree tree;
    tree.File("S/a.bms");
    tree.File("S/b.bms");
    SystemCallFaults faults;
    faults.calls().readdir = FaultyReaddir;
    Arm(1, 1, EIO);
    EXPECT_EQ(CauseOf([&] { FindCharts(SearchFolder(tree.Path("S")), FindOptions{}); }),
              Cause::kHardIO);

    tree.File("T/J/a.bms");
    std::vector<SkippedFolder> skipped;
    ScanObserver observer;
    observer.skipped = [&](const SkippedFolder& folder) { skipped.push_back(folder); };
    // Four readdir calls list T (".", "..", "J" and its end); J's first breaks.
    Arm(4, 1, EIO);
    const FoundCharts below = FindCharts(SearchFolder(tree.Path("T")), FindOptions{}, observer);
    EXPECT_FALSE(below.stopped);
    EXPECT_TRUE(below.entries.empty());
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].path, tree.Path("T/J"));
    EXPECT_EQ(skipped[0].os_error, EIO);
}

int FaultyThreadStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                      void* argument) {
    return Fails() ? EAGAIN : RealSystemCalls().pthread_create(thread, attributes, start, argument);
}

// When the system refuses threads (ulimit -u, or no address space for their
// stacks), the list run goes on with those it got, down to none: the rows
// are the same.
TEST(InjectedFaults, AListRunGoesOnWithTheReadersTheSystemGives) {
    TempTree tree;
    for (int i = 0; i < 40; ++i) {
        tree.File("S/J/Song/" + std::to_string(i) + ".bms", "#TITLE " + std::to_string(i) + "\r\n");
    }
    SearchOptions options;
    const SearchResult search = RunSearch(SearchFolder(tree.Path("S")), options);
    const ListResult alone = RunList(search, {}, {}, 0);
    ASSERT_EQ(alone.rows.size(), 40u);
    for (const int given : {0, 1, 3}) {
        SCOPED_TRACE(given);
        SystemCallFaults faults;
        faults.calls().pthread_create = FaultyThreadStart;
        Arm(given, 100, 0);
        {
            std::vector<std::int32_t> every_entry(search.entries.size());
            std::iota(every_entry.begin(), every_entry.end(), 0);
            ChartReadAhead read_ahead(search.entries, every_entry, 16);
            EXPECT_EQ(read_ahead.Readers(), static_cast<std::size_t>(given));
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(every_entry.size()); ++i) {
                EXPECT_EQ(
                    read_ahead.Take(i).header.values[ChartHeader::kTitle],
                    alone.rows[static_cast<std::size_t>(i)].header.values[ChartHeader::kTitle]);
            }
        }
        Arm(given, 100, 0);
        EXPECT_EQ(testing::PageOf(RunList(search, {}, {}, 16)), testing::PageOf(alone));
    }
}

}  // namespace
}  // namespace korvel
