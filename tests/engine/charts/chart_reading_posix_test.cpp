// The digests of real chart files, read through the file-system layer as the
// list run reads them, against coreutils' md5sum and sha256sum of the same
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "charts/chart_reading.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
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
        ASSERT_NO_THROW(reading = ReadChartAt(entry, true));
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
    const ChartReading reading = ReadChartAt(entry, true);
    EXPECT_FALSE(reading.header.passed_over);
    EXPECT_EQ(reading.header.values[ChartHeader::kTitle], "x");
    EXPECT_TRUE(reading.identity);
}

}  // namespace
}  // namespace korvel
