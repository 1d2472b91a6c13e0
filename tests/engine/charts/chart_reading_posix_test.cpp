// The digests of real chart files, read through the file-system layer as the
// list run reads them, against coreutils' md5sum and sha256sum of the same
// files; and the identity a chart read is given.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "charts/chart_reading.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "search_folder.h"
#include "system_call_faults.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using korvel::testing::TempTree;

// The first word `command` prints.
std::string FirstWordOf(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char word[129] = {};
    const int scanned = std::fscanf(pipe, "%128s", word);
    ::pclose(pipe);
    return scanned == 1 ? word : "";
}

TEST(ChartReadingPosixTest, DigestsEqualThoseOfCoreutils) {
    TempTree tree;
    std::string random_bytes;
    unsigned state = 12345;
    for (int i = 0; i < 700000; ++i) {
        state = state * 1103515245u + 12345u;
        random_bytes += static_cast<char>(state >> 24);
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.bms", ""},
        // #TITLE 夜桜, then the DOS end-of-file mark and more after it
        {"eof_mark.bms", "#TITLE \x96\xE9\x8D\xF7\r\n\x1A#ARTIST hidden\r\n"},
        {"long_line.bms", "#00111:" + std::string(300000, '0') + "\r\n#TITLE late\r\n"},
        {"random.bms", random_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.File(c.name, c.bytes);
        fs::InputFile file(path, path);
        const ChartReading reading = ReadChartFile(file, true);
        ASSERT_TRUE(reading.hashes.has_value());
        EXPECT_EQ(reading.hashes->md5, FirstWordOf("md5sum '" + path + "'"));
        EXPECT_EQ(reading.hashes->sha256, FirstWordOf("sha256sum '" + path + "'"));
    }
}

// What the file system shows of a chart once its reader met the end of it.
enum class AfterTheEnd { kAsBefore, kChanged, kNoAnswer };
AfterTheEnd g_after_the_end = AfterTheEnd::kAsBefore;
bool g_at_end = false;

ssize_t ReadNotingTheEnd(int fd, void* buffer, size_t size) {
    const ssize_t count = fs::posix::RealSystemCalls().read(fd, buffer, size);
    g_at_end = g_at_end || count == 0;
    return count;
}

int FstatAfterTheEnd(int fd, struct stat* info) {
    const int result = fs::posix::RealSystemCalls().fstat(fd, info);
    if (!g_at_end || result != 0) {
        return result;
    }
    switch (g_after_the_end) {
        case AfterTheEnd::kChanged:
            ++info->st_ctim.tv_nsec;  // rewritten in place, its old times put back
            return result;
        case AfterTheEnd::kNoAnswer:
            errno = EIO;
            return -1;
        default:
            return result;
    }
}

// A reading vouches for the bytes it read only with an identity the chart
// had all through the read: a result kept under the identity of a file
// rewritten meanwhile would be taken for the new bytes' in every later run.
TEST(ChartReadingPosixTest, TheIdentityIsOneTheChartHadAllThroughTheRead) {
    TempTree tree;
    const std::string path = tree.File("a.bms", "#TITLE t\r\n");
    enum class Listed { kNothing, kAsOnDisk, kOlder };
    const struct {
        const char* what;
        IdentityCheck check;
        Listed listed;
        AfterTheEnd after;
        bool identity;
    } cases[] = {
        {"unchanged since opened", IdentityCheck::kSinceOpening, Listed::kOlder,
         AfterTheEnd::kAsBefore, true},
        {"changed while read", IdentityCheck::kSinceOpening, Listed::kNothing,
         AfterTheEnd::kChanged, false},
        {"no identity after the read", IdentityCheck::kSinceOpening, Listed::kNothing,
         AfterTheEnd::kNoAnswer, false},
        {"unchanged since listed", IdentityCheck::kSinceListing, Listed::kAsOnDisk,
         AfterTheEnd::kAsBefore, true},
        {"listed, changed while read", IdentityCheck::kSinceListing, Listed::kAsOnDisk,
         AfterTheEnd::kChanged, false},
        {"changed since listed", IdentityCheck::kSinceListing, Listed::kOlder,
         AfterTheEnd::kAsBefore, false},
        {"not listed: since opened", IdentityCheck::kSinceListing, Listed::kNothing,
         AfterTheEnd::kAsBefore, true},
        {"not asked for", IdentityCheck::kNone, Listed::kAsOnDisk, AfterTheEnd::kAsBefore, false},
    };
    const fs::FileIdentity on_disk = *fs::IdentityOf(path);
    for (const auto& c : cases) {
        for (const bool hashes : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (hashes ? ", with digests" : ""));
            ChartEntry entry = testing::EntryAt(path);
            if (c.listed != Listed::kNothing) {
                entry.identity = on_disk;
                entry.identity->changed_ns -= c.listed == Listed::kOlder ? 1 : 0;
            }
            testing::SystemCallFaults faults;
            faults.calls().read = ReadNotingTheEnd;
            faults.calls().fstat = FstatAfterTheEnd;
            g_after_the_end = c.after;
            g_at_end = false;
            const ChartReading reading = ReadChartAt(entry, ReadingWants{hashes, false, c.check});
            EXPECT_EQ(reading.header.values[ChartHeader::kTitle], "t");
            EXPECT_EQ(reading.hashes.has_value(), hashes);
            ASSERT_EQ(reading.identity.has_value(), c.identity);
            if (c.identity) {
                EXPECT_EQ(*reading.identity, on_disk);
            }
        }
    }
}

// A chart that leads to no regular file of a real file system is passed over
// unread, never an error of the run: a link into /proc (/proc/self/pagemap was
// read for ever), a FIFO or a device that took the chart's name after the
// walk. Nothing of it is kept: no digests, no identity for the cache.
TEST(ChartReadingPosixTest, AChartThatIsNoRegularFileOfARealFileSystemIsPassedOver) {
    TempTree tree;
    const std::string regular = tree.File("regular.bms", "#TITLE x\r\n");
    const std::string into_proc = tree.Link("proc.bms", "/proc/self/pagemap");
    const std::string small_proc = tree.Link("version.bms", "/proc/version");
    const std::string fifo = tree.Fifo("fifo.bms");
    const std::string device = tree.Link("null.bms", "/dev/null");
    for (const std::string& path : {small_proc, fifo, device, into_proc}) {
        SCOPED_TRACE(path);
        ChartEntry entry;
        entry.path = path;
        entry.native = path;
        ChartReading reading;
        ASSERT_NO_THROW(
            reading = ReadChartAt(entry, ReadingWants{true, false, IdentityCheck::kSinceOpening}));
        EXPECT_TRUE(reading.header.passed_over);
        EXPECT_EQ(MissingKeys(reading.header).size(), std::size_t{ChartHeader::kFieldCount});
        EXPECT_FALSE(reading.hashes);
        EXPECT_FALSE(reading.identity);
        // Read as a list (clear.dat), it is a FileError as before.
        EXPECT_THROW(fs::InputFile(path, path), FileError);
    }
    ChartEntry entry;
    entry.path = regular;
    entry.native = regular;
    const ChartReading reading =
        ReadChartAt(entry, ReadingWants{true, false, IdentityCheck::kSinceOpening});
    EXPECT_FALSE(reading.header.passed_over);
    EXPECT_EQ(reading.header.values[ChartHeader::kTitle], "x");
    EXPECT_TRUE(reading.identity);
}

}  // namespace
}  // namespace korvel
