// The result cache: what comes back, what is never trusted, and files that
// are damaged, foreign or written by two runs at once.
#include "cache/result_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_names.h"
#include "fs/cache_files.h"
#include "temp_tree.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "child_process.h"
#include "resource_limit.h"
#include "system_call_faults.h"
#endif

namespace korvel {
namespace {

using testing::NamesIn;
using testing::ReadWholeFile;
using testing::TempTree;
using testing::ToNative;

constexpr std::int64_t kSecond = 1000000000;
// A time long past: results of charts modified then are trusted.
constexpr std::int64_t kLongAgo = std::int64_t{1600000000} * kSecond;
constexpr std::int64_t kNow = std::int64_t{1700000000} * kSecond;

// The clock of the runs of these tests.
std::int64_t Now() {
    return kNow;
}

// The number of records of the cache file at `path`; 0 when it does not decode.
std::size_t RecordsIn(const std::string& path) {
    const std::optional<DecodedCacheFile> decoded = DecodedCacheFile::Decode(ReadWholeFile(path));
    return decoded ? decoded->Count() : 0;
}

fs::FileIdentity IdentityOf(std::uint64_t inode, std::int64_t modified = kLongAgo) {
    fs::FileIdentity identity;
    identity.device = 7;
    identity.inode = inode;
    identity.size = 100 + inode;
    identity.modified_ns = modified;
    identity.changed_ns = modified;
    return identity;
}

ResultCache::Result ResultOf(const std::string& title, bool with_hashes = false,
                             bool with_details = false) {
    ResultCache::Result result;
    result.header.values[ChartHeader::kTitle] = title;
    result.header.found[ChartHeader::kTitle] = true;
    result.header.values[ChartHeader::kGenre] = "\x83\x5C <b>";  // ソ <b>: bytes as they are
    result.header.found[ChartHeader::kGenre] = true;
    result.header.cut[ChartHeader::kGenre] = true;  // kept as the first part of a longer one
    result.header.encoding = ChartHeader::Encoding::kUtf8;
    if (with_hashes) {
        result.hashes = ChartHashes{std::string(32, 'a'), std::string(64, 'b')};
    }
    if (with_details) {
        result.details.emplace().notes = 7;
        result.used_files = {"kick.wav"};
    }
    return result;
}

fs::NativeString Native(const std::string& path) {
    return ToNative(path);
}

class ResultCacheTest : public ::testing::Test {
protected:
    // A cache file holding a.bms, b.bms (with hashes) and c.bms.
    void FillCache() {
        ResultCache cache = ResultCache::InFile(m_file, Now);
        cache.Keep(Native("/c/a.bms"), IdentityOf(1), ResultOf("a"));
        cache.Keep(Native("/c/b.bms"), IdentityOf(2), ResultOf("b", true, true));
        cache.Keep(Native("/c/c.bms"), IdentityOf(3), ResultOf("c"));
        ASSERT_TRUE(cache.Save());
    }

    TempTree m_tree;
    fs::NativeString m_file = ToNative(m_tree.Path("cache.results"));
};

TEST_F(ResultCacheTest, AResultComesBackOnlyForTheSamePathAndIdentity) {
    FillCache();
    ResultCache cache = ResultCache::InFile(m_file, Now);
    const std::optional<ResultCache::Result> found =
        cache.Find(Native("/c/b.bms"), IdentityOf(2), true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->header.values, ResultOf("b").header.values);
    EXPECT_EQ(found->header.found, ResultOf("b").header.found);
    EXPECT_EQ(found->header.cut, ResultOf("b").header.cut);
    EXPECT_EQ(found->header.encoding, ChartHeader::Encoding::kUtf8);
    ASSERT_TRUE(found->hashes);
    EXPECT_EQ(found->hashes->sha256, std::string(64, 'b'));
    ASSERT_TRUE(found->details);
    EXPECT_EQ(found->details->notes, 7u);
    EXPECT_EQ(found->used_files, std::vector<Text>{"kick.wav"});
    EXPECT_TRUE(cache.Find(Native("/c/b.bms"), IdentityOf(2), true, true));

    struct Case {
        const char* what;
        const char* path;
        fs::FileIdentity identity;
        bool need_hashes;
        bool need_details = false;
    };
    std::vector<Case> misses = {
        {"another path", "/c/d.bms", IdentityOf(1), false},
        {"a path that is a prefix", "/c/a.bm", IdentityOf(1), false},
        {"hashes asked for, none kept", "/c/a.bms", IdentityOf(1), true},
        {"details asked for, none kept", "/c/a.bms", IdentityOf(1), false, true},
    };
    const auto changed = [](auto change) {
        fs::FileIdentity identity = IdentityOf(1);
        change(identity);
        return identity;
    };
    misses.push_back({"another device", "/c/a.bms", changed([](auto& i) { i.device = 8; }), false});
    misses.push_back({"another inode", "/c/a.bms", changed([](auto& i) { i.inode = 9; }), false});
    misses.push_back({"another size", "/c/a.bms", changed([](auto& i) { i.size = 1; }), false});
    misses.push_back(
        {"modified again", "/c/a.bms", changed([](auto& i) { ++i.modified_ns; }), false});
    // Rewritten with its old modification time put back: the change time tells.
    misses.push_back(
        {"changed again", "/c/a.bms", changed([](auto& i) { ++i.changed_ns; }), false});
    for (const Case& c : misses) {
        EXPECT_FALSE(cache.Find(Native(c.path), c.identity, c.need_hashes, c.need_details))
            << c.what;
    }
    EXPECT_TRUE(cache.Find(Native("/c/a.bms"), IdentityOf(1), false));
}

// The identity the system gives a real file and the clock the cache keeps
// results by agree: a file written before is settled and its result kept. On
// Windows its times had wrapped below zero, and no result was ever kept.
TEST_F(ResultCacheTest, TheResultOfARealChartIsKept) {
    const fs::NativeString chart = Native(m_tree.File("a.bms", "#TITLE a\r\n"));
    const std::optional<fs::FileIdentity> identity = fs::IdentityOf(chart);
    ASSERT_TRUE(identity);
    const std::int64_t now = fs::FileClockNow();
    EXPECT_GT(identity->modified_ns, now - 60 * kSecond);
    EXPECT_LE(std::max(identity->modified_ns, identity->changed_ns), now + kSecond);
    const auto later = [now] { return now + 3 * kSecond; };
    {
        ResultCache cache = ResultCache::InFile(m_file, later);
        cache.Keep(chart, *identity, ResultOf("a"));
        ASSERT_TRUE(cache.Save());
    }
    EXPECT_EQ(RecordsIn(m_tree.Path("cache.results")), 1u);
    EXPECT_TRUE(ResultCache::InFile(m_file, later).Find(chart, *identity, false));
}

#ifndef _WIN32  // a child process with an address-space limit
// A cache file of 900 MB (damaged: 3 records, then nothing but zeros; a
// sparse file) under a 400 MB address-space limit: it ran the program out of
// memory. It is read no further than its header's record count allows, and
// where the count is damaged too, memory running out leaves the cache empty.
TEST_F(ResultCacheTest, AnOversizedFileCostsNoMoreThanTheRecordsItHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs terabytes of address space";
#endif
    FillCache();
    const std::string path = m_tree.Path("cache.results");
    const std::string records = ReadWholeFile(path);
    for (const bool damaged_count : {false, true}) {
        SCOPED_TRACE(damaged_count ? "a damaged record count" : "the header intact");
        std::string head = records;
        if (damaged_count) {
            head.replace(16, 4, "\xF0\xFF\xFF\x0F");  // about 268 million records
        }
        m_tree.File("cache.results", head);
        ASSERT_EQ(::truncate(path.c_str(), off_t{900} << 20), 0);
        const int status = testing::RunInChild([&] {
            testing::ResourceLimit limit(RLIMIT_AS, rlim_t{400} << 20);
            return ResultCache::InFile(m_file, Now).Find(Native("/c/a.bms"), IdentityOf(1), false)
                       ? 1
                       : 0;
        });
        EXPECT_EQ(status, 0);
    }
}
#endif

TEST_F(ResultCacheTest, AChartModifiedJustBeforeItsResultWasKeptIsReadAgain) {
    ResultCache cache = ResultCache::InFile(m_file, Now);
    cache.Keep(Native("/c/racy.bms"), IdentityOf(1, kNow - kSecond), ResultOf("racy"));
    cache.Keep(Native("/c/future.bms"), IdentityOf(2, kNow + 60 * kSecond), ResultOf("future"));
    cache.Keep(Native("/c/settled.bms"), IdentityOf(3, kNow - 3 * kSecond), ResultOf("settled"));
    ASSERT_TRUE(cache.Save());
    ResultCache again = ResultCache::InFile(m_file, Now);
    EXPECT_FALSE(again.Find(Native("/c/racy.bms"), IdentityOf(1, kNow - kSecond), false));
    EXPECT_FALSE(again.Find(Native("/c/future.bms"), IdentityOf(2, kNow + 60 * kSecond), false));
    EXPECT_TRUE(again.Find(Native("/c/settled.bms"), IdentityOf(3, kNow - 3 * kSecond), false));
}

TEST_F(ResultCacheTest, SavingKeepsWhatThisRunFoundOrReadAndNothingElse) {
    FillCache();
    ResultCache cache = ResultCache::InFile(m_file, Now);
    ASSERT_TRUE(cache.Find(Native("/c/a.bms"), IdentityOf(1), false));
    // b.bms was read again, now with another identity and title.
    cache.Keep(Native("/c/b.bms"), IdentityOf(20), ResultOf("b again"));
    cache.Keep(Native("/c/0.bms"), IdentityOf(4), ResultOf("new"));
    ASSERT_TRUE(cache.Save());

    EXPECT_EQ(RecordsIn(m_tree.Path("cache.results")), 3u)
        << "c.bms, no longer listed, dropped out";
    ResultCache again = ResultCache::InFile(m_file, Now);
    EXPECT_TRUE(again.Find(Native("/c/a.bms"), IdentityOf(1), false));
    EXPECT_FALSE(again.Find(Native("/c/b.bms"), IdentityOf(2), false));
    ASSERT_TRUE(again.Find(Native("/c/b.bms"), IdentityOf(20), false));
    EXPECT_EQ(again.Find(Native("/c/0.bms"), IdentityOf(4), false)->header.values[1], "new");
    EXPECT_FALSE(again.Find(Native("/c/c.bms"), IdentityOf(3), false));
}

// A file that is cut short, damaged, of another version or no cache at all
// is taken for an empty cache, never in part, and written anew.
TEST_F(ResultCacheTest, ADamagedOrForeignFileIsIgnoredAndRebuilt) {
    FillCache();
    const std::string good = ReadWholeFile(m_tree.Path("cache.results"));
    std::vector<std::pair<std::string, std::string>> bad;
    for (std::size_t size = 0; size < good.size(); size += 7) {
        bad.emplace_back("cut at " + std::to_string(size), good.substr(0, size));
    }
    for (std::size_t at = 0; at < good.size(); at += 5) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
        bad.emplace_back("byte " + std::to_string(at) + " changed", flipped);
    }
    // A file of the format before details (1), whose records would read as
    // cut short; of the one before UTF-8 values (2), whose values would be
    // taken for UTF-8; or of a later one.
    for (const char version : {'\1', '\2', '\4'}) {
        std::string other_version = good;
        other_version[8] = version;
        bad.emplace_back("version " + std::to_string(version), other_version);
    }
    bad.emplace_back("longer", good + "x");
    bad.emplace_back("random bytes", std::string(4096, '\xA5'));
    bad.emplace_back("empty", "");
    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        m_tree.File("cache.results", bytes);
        ResultCache cache = ResultCache::InFile(m_file, Now);
        EXPECT_FALSE(cache.Find(Native("/c/a.bms"), IdentityOf(1), false));
    }
    ResultCache rebuilt = ResultCache::InFile(m_file, Now);
    rebuilt.Keep(Native("/c/a.bms"), IdentityOf(1), ResultOf("a"));
    ASSERT_TRUE(rebuilt.Save());
    EXPECT_TRUE(ResultCache::InFile(m_file, Now).Find(Native("/c/a.bms"), IdentityOf(1), false));
}

TEST_F(ResultCacheTest, ACacheThatCannotBeWrittenCostsNothingButTheSave) {
    ResultCache nowhere = ResultCache::InFile(ToNative(m_tree.Path("missing/cache.results")), Now);
    nowhere.Keep(Native("/c/a.bms"), IdentityOf(1), ResultOf("a"));
    EXPECT_FALSE(nowhere.Save());
    ResultCache never;  // no file at all
    never.Keep(Native("/c/a.bms"), IdentityOf(1), ResultOf("a"));
    EXPECT_FALSE(never.Save());
    EXPECT_FALSE(never.Find(Native("/c/a.bms"), IdentityOf(1), false));
}

#ifndef _WIN32
// Only the user's own files count: another user's file, one others may write
// to, or a link in its place is never read.
TEST_F(ResultCacheTest, AFileSomebodyElseCouldHaveWrittenIsNotRead) {
    FillCache();
    const std::string path = m_tree.Path("cache.results");
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path);
    } const cases[] = {
        {"writable by the group", [](const std::string& p) { ::chmod(p.c_str(), 0660); }},
        {"writable by anyone", [](const std::string& p) { ::chmod(p.c_str(), 0606); }},
        {"another user's",
         [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0); }},
        {"a link to the file",
         [](const std::string& p) {
             ::rename(p.c_str(), (p + ".real").c_str());
             ASSERT_EQ(::symlink((p + ".real").c_str(), p.c_str()), 0);
         }},
    };
    const std::string good = ReadWholeFile(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path.c_str());
        ::unlink((path + ".real").c_str());
        m_tree.File("cache.results", good);
        ::chmod(path.c_str(), 0600);
        ASSERT_TRUE(
            ResultCache::InFile(m_file, Now).Find(Native("/c/a.bms"), IdentityOf(1), false));
        if (::geteuid() != 0 && std::string(c.what) == "another user's") {
            continue;  // only root may give a file away
        }
        c.spoil(path);
        EXPECT_FALSE(
            ResultCache::InFile(m_file, Now).Find(Native("/c/a.bms"), IdentityOf(1), false));
    }
}

TEST_F(ResultCacheTest, AFullDiskLeavesTheOldFileAndNoTemporaryOne) {
    FillCache();
    const std::string before = ReadWholeFile(m_tree.Path("cache.results"));
    ResultCache cache = ResultCache::InFile(m_file, Now);
    cache.Keep(Native("/c/new.bms"), IdentityOf(5), ResultOf(std::string(70000, 'x')));
    {
        testing::SystemCallFaults faults;
        faults.calls().write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        EXPECT_FALSE(cache.Save());
    }
    EXPECT_EQ(ReadWholeFile(m_tree.Path("cache.results")), before);
    EXPECT_EQ(NamesIn(m_tree.root()).size(), 1u);
}

// Two runs saving at once: whoever renames last wins, and a run reading
// meanwhile sees one whole file or the other, never a mix.
TEST_F(ResultCacheTest, RunsSavingAtOnceNeverLeaveADamagedFile) {
    FillCache();
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int round = 0; round < 50; ++round) {
                ResultCache cache = ResultCache::InFile(m_file, Now);
                for (std::uint64_t i = 0; i < 200; ++i) {
                    cache.Keep(Native("/c/" + std::to_string(child) + "/" + std::to_string(i)),
                               IdentityOf(i), ResultOf("t"));
                }
                cache.Save();
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (int look = 0; look < 200; ++look) {
        const std::size_t count = RecordsIn(m_tree.Path("cache.results"));
        EXPECT_TRUE(count == 3 || count == 200) << count;
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(RecordsIn(m_tree.Path("cache.results")), 200u);
}
#endif

// The name comes from the folder's path: a new version that named it
// otherwise would lose every user's cache.
TEST(ResultCacheFileTest, AFoldersCacheFileKeepsItsName) {
#ifdef _WIN32
    GTEST_SKIP() << "the path's bytes are UTF-16 there";
#else
    EXPECT_EQ(CacheFileOf(ToNative("/cache"), ToNative("/music/bms")),
              ToNative("/cache/517d393c6890010e.results"));
    EXPECT_EQ(CacheFileOf(ToNative("/cache"), ToNative("")),
              ToNative("/cache/cbf29ce484222325.results"));
#endif
}

}  // namespace
}  // namespace korvel
