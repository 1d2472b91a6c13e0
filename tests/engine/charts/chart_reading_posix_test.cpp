// The digests of real chart files, read through the file-system layer as the
// list run reads them, against coreutils' md5sum and sha256sum of the same
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "charts/chart_reading.h"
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

}  // namespace
}  // namespace korvel
