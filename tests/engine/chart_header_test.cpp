// The header reader on charts in either encoding, and on charts too large to
// hold: a line that cannot set a field is never held whole.
#include "chart_header.h"

#include <gtest/gtest.h>

#include <string>

#include "chart_record.h"
#include "file_system.h"
#include "temp_tree.h"
#include "text_file.h"

#ifndef _WIN32
#include <sys/resource.h>

#include "child_process.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_TEST_UNDER_ASAN 1
#endif
#endif

namespace korvel {
namespace {

ChartHeader Read(const std::string& bytes) {
    MemorySource source(bytes);
    return ReadChartHeader(source);
}

struct EncodingCase {
    const char* name;
    std::string chart;
    Text title;  // the value as the page gets it: CP932, references for the rest
};

// The same title in Shift_JIS and in UTF-8, with and without the byte-order
// mark, gives the same value; what CP932 lacks comes as references.
TEST(ChartHeaderTest, ReadsUtf8ChartsAsTheirShiftJisText) {
    const EncodingCase cases[] = {
        // 桜 ｱ <1>
        {"Shift_JIS", "#TITLE \x8D\xF7 \xB1 <1>\r\n", "\x8D\xF7 \xB1 &lt;1&gt;"},
        {"UTF-8", "#TITLE \xE6\xA1\x9C \xEF\xBD\xB1 <1>\r\n", "\x8D\xF7 \xB1 &lt;1&gt;"},
        {"UTF-8 with the byte-order mark", "\xEF\xBB\xBF#TITLE \xE6\xA1\x9C \xEF\xBD\xB1 <1>\r\n",
         "\x8D\xF7 \xB1 &lt;1&gt;"},
        {"byte-order mark before an ASCII key line", "\xEF\xBB\xBF#TITLE plain\r\n", "plain"},
        // 한국 (U+D55C U+AD6D) has no CP932 form.
        {"Hangul", "#TITLE \xED\x95\x9C\xEA\xB5\xAD\r\n", "&#54620;&#44397;"},
        {"emoji", "#TITLE \xF0\x9F\x8E\xB5 x\r\n", "&#127925; x"},
        // ﾃｽ in Shift_JIS is C3 BD, valid UTF-8 for "ý"; the rest of the
        // chart is not UTF-8, so it stays Shift_JIS.
        {"half-width katakana that look like UTF-8", "#TITLE \xC3\xBD\r\n#ARTIST \x83\x5C\r\n",
         "\xC3\xBD"},
        {"UTF-8 and an invalid byte later: Shift_JIS", "#TITLE \xE6\xA1\x9C\r\n#GENRE \xFF\r\n",
         "\xE6\xA1\x9C"},
        {"a byte-order mark wins over invalid bytes", "\xEF\xBB\xBF#TITLE \xE6\xA1\x9C\r\n\xFF\r\n",
         "\x8D\xF7"},
        {"a line that is not UTF-8 in a marked chart stays as it is",
         "\xEF\xBB\xBF#TITLE \x83\x5C\r\n", "\x83\x5C"},
        {"blanks after a UTF-8 character whose last byte is a lead byte",
         "#TITLE \xE3\x81\x82 \r\n", "\x82\xA0"},  // あ: ends in 0x82
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartHeader header = Read(c.chart);
        EXPECT_TRUE(header.found[ChartHeader::kTitle]);
        EXPECT_EQ(header.values[ChartHeader::kTitle], c.title);
    }
}

// A real chart file of each encoding gives the same row.
TEST(ChartHeaderTest, TheSameRowWhateverTheEncoding) {
    testing::TempTree tree;
    const std::string sjis = tree.File(
        "sjis.bms", "#GENRE \x83\x65\x83\x4E\x83\x6D\r\n#TITLE \x8D\xF7\r\n#PLAYLEVEL 3\r\n");
    const std::string utf8 = tree.File("utf8.bms",
                                       "#GENRE \xE3\x83\x86\xE3\x82\xAF\xE3\x83\x8E\r\n"
                                       "#TITLE \xE6\xA1\x9C\r\n#PLAYLEVEL 3\r\n");
    const std::string bom = tree.File("bom.bms",
                                      "\xEF\xBB\xBF#GENRE \xE3\x83\x86\xE3\x82\xAF\xE3\x83\x8E\r\n"
                                      "#TITLE \xE6\xA1\x9C\r\n#PLAYLEVEL 3\r\n");
    CChartRecord record;
    record.ReadChart(sjis);
    const Text row = record.MakeRow(false);
    for (const std::string& path : {utf8, bom}) {
        record.ReadChart(path);
        EXPECT_EQ(record.MakeRow(false), row) << path;
    }
}

#ifndef _WIN32  // a child process with an address-space limit
// A chart of a gigabyte without a line feed is read in a process that cannot
// map even half of it: the line is skipped a chunk at a time, never held.
TEST(ChartHeaderTest, AHugeLineIsNeverHeldWhole) {
    testing::TempTree tree;
    const std::string path = tree.File("huge.bms", "#TITLE kept\r\n#WAV01 ");
    constexpr off_t kSize = off_t{1} << 30;
    ASSERT_EQ(::truncate(path.c_str(), kSize), 0);  // a sparse file: no disk used
    const int status = testing::RunInChild([&] {
#ifndef KORVEL_TEST_UNDER_ASAN
        // The sanitizer's shadow memory needs terabytes of address space.
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 512u << 20;
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        fs::InputFile file(path, path);
        const ChartHeader header = ReadChartHeader(file);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const bool small = usage.ru_maxrss < 256L * 1024;  // KiB
        return header.values[ChartHeader::kTitle] == "kept" && small ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

#endif

}  // namespace
}  // namespace korvel
