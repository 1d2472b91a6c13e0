// The header reader: which chart lines set genre, title, play level and
// artist and what the values become, in either encoding, and on charts too
// large to hold: a line that cannot set a field is never held whole.
#include "charts/chart_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "temp_tree.h"
#include "text/line_reader.h"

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

// Stands for a value the chart lacks.
const char* const kMissing = nullptr;

struct HeaderCase {
    const char* name;
    std::string chart;                             // the file's bytes
    const char* values[ChartHeader::kFieldCount];  // genre, title, level, artist
};

TEST(ChartHeaderTest, ReadsHeaderFields) {
    const HeaderCase cases[] = {
        {"keys in any letter case, values trimmed and kept as written",
         "  #title   My Song  \r\n#Genre j-pop\r\n\t#playlevel 3\r\n#aRtIsT dj x\r\n",
         {"j-pop", "My Song", "3", "dj x"}},
        {"a key only has to begin the line",
         "#TITLEFOO bar\r\n#PLAYLEVELX 5\r\n#GENRES g\r\n#ARTISTS a\r\n",
         {"g", "bar", "5", "a"}},
        {"tab and full-width blank do not separate",
         "#TITLE\tSong\r\n#ARTIST\x81\x40\x8B\xC8\r\n"  // #ARTIST　曲
         "#GENRE\x81\x40"
         "A B\r\n",  // #GENRE　A B
         {"B", kMissing, kMissing, kMissing}},
        {"key alone or followed only by blanks sets nothing",
         "#TITLE\r\n#ARTIST    \r\n#GENRE \t \r\n#PLAYLEVEL\n",
         {kMissing, kMissing, kMissing, kMissing}},
        {"the last line with a blank wins",
         "#TITLE first\r\n#TITLE second\r\n#TITLE\r\n#TITLE   \r\n#TITLE\tthird\r\n"
         "#PLAYLEVEL 1\r\n#PLAYLEVEL 2\r\n",
         {kMissing, "second", "2", kMissing}},
        {"#SUBTITLE and #SUBARTIST are other keys",
         "#SUBTITLE x\r\n#SUBARTIST y\r\n#title t\r\n",
         {kMissing, "t", kMissing, kMissing}},
        {"values are read as written: the page escapes them",
         "#GENRE <J-POP>\r\n#ARTIST A&B\r\n#TITLE a<b>c<<d>>&lt;\r\n#PLAYLEVEL <3\r\n",
         {"<J-POP>", "a<b>c<<d>>&lt;", "<3", "A&B"}},
        {"no header at all",
         "#BPM 130\r\n#00111:01\r\n\r\n",
         {kMissing, kMissing, kMissing, kMissing}},
        {"lead byte and blank at the end form one character",
         "#TITLE abc\x81 \r\n"  // the blank is the second byte of a two-byte character
         "#ARTIST\x82 x\r\n",   // ... and so cannot separate the key
         {kMissing, "abc\x81 ", kMissing, kMissing}},
        {"Shift_JIS values with 0x5C second bytes",
         "#GENRE \x83\x5C\x83\x74\x83\x67\r\n"  // ソフト
         "#TITLE \x95\x5C \x83\x5C\r\n",        // 表 ソ
         {"\x83\x5C\x83\x74\x83\x67", "\x95\x5C \x83\x5C", kMissing, kMissing}},
        {"lines inside random blocks are read like any other",
         "#RANDOM 2\r\n#IF 1\r\n#TITLE one\r\n#ENDIF\r\n#IF 2\r\n#TITLE two\r\n#ENDIF\r\n",
         {kMissing, "two", kMissing, kMissing}},
        {"full-width blank before the key is no whitespace",
         "\x81\x40#TITLE x\r\n#ARTIST y\r\n",  // 　#TITLE x
         {kMissing, kMissing, kMissing, "y"}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartHeader header = Read(c.chart);
        std::vector<TextView> missing;
        for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
            const char* const expected = c.values[field];
            EXPECT_EQ(header.found[field], expected != kMissing) << ChartHeader::kKeys[field];
            EXPECT_EQ(header.values[field], expected != kMissing ? expected : "")
                << ChartHeader::kKeys[field];
            if (expected == kMissing) {
                missing.push_back(ChartHeader::kKeys[field]);
            }
        }
        EXPECT_EQ(MissingKeys(header), missing);
        EXPECT_EQ(header.encoding, ChartHeader::Encoding::kShiftJis);
    }
}

struct EncodingCase {
    const char* name;
    std::string chart;
    Text title;  // the value as read: CP932, references for the rest
    ChartHeader::Encoding encoding;
};

// The same title in Shift_JIS and in UTF-8, with and without the byte-order
// mark, gives the same value; what CP932 lacks comes as references.
TEST(ChartHeaderTest, ReadsUtf8ChartsAsTheirShiftJisText) {
    using Encoding = ChartHeader::Encoding;
    const EncodingCase cases[] = {
        // 桜 ｱ <1>
        {"Shift_JIS", "#TITLE \x8D\xF7 \xB1 <1>\r\n", "\x8D\xF7 \xB1 <1>", Encoding::kShiftJis},
        {"UTF-8", "#TITLE \xE6\xA1\x9C \xEF\xBD\xB1 <1>\r\n", "\x8D\xF7 \xB1 <1>", Encoding::kUtf8},
        {"UTF-8 with the byte-order mark", "\xEF\xBB\xBF#TITLE \xE6\xA1\x9C \xEF\xBD\xB1 <1>\r\n",
         "\x8D\xF7 \xB1 <1>", Encoding::kUtf8},
        {"byte-order mark before an ASCII key line", "\xEF\xBB\xBF#TITLE plain\r\n", "plain",
         Encoding::kUtf8},
        // 한국 (U+D55C U+AD6D) has no CP932 form.
        {"Hangul", "#TITLE \xED\x95\x9C\xEA\xB5\xAD\r\n", "&#54620;&#44397;", Encoding::kUtf8},
        {"emoji", "#TITLE \xF0\x9F\x8E\xB5 x\r\n", "&#127925; x", Encoding::kUtf8},
        // ﾃｽ in Shift_JIS is C3 BD, valid UTF-8 for "ý"; the rest of the
        // chart is not UTF-8, so it stays Shift_JIS.
        {"half-width katakana that look like UTF-8", "#TITLE \xC3\xBD\r\n#ARTIST \x83\x5C\r\n",
         "\xC3\xBD", Encoding::kShiftJis},
        {"UTF-8 and an invalid byte later: Shift_JIS", "#TITLE \xE6\xA1\x9C\r\n#GENRE \xFF\r\n",
         "\xE6\xA1\x9C", Encoding::kShiftJis},
        {"a byte-order mark wins over invalid bytes", "\xEF\xBB\xBF#TITLE \xE6\xA1\x9C\r\n\xFF\r\n",
         "\x8D\xF7", Encoding::kUtf8},
        // A mark means UTF-8: a byte that is none is U+FFFD, never a reason
        // to read the line (or the chart) as Shift_JIS.
        {"a byte that is no UTF-8 in a marked chart", "\xEF\xBB\xBF#TITLE \x83\x5C\r\n",
         "&#65533;\\", Encoding::kUtf8},
        {"a marked chart with an accent and a sequence cut short",
         "\xEF\xBB\xBF#TITLE caf\xC3\xA9 \xC3\r\n", "caf&#233; &#65533;", Encoding::kUtf8},
        // Each maximal part of a sequence that is none is one U+FFFD; a
        // surrogate's bytes are three.
        {"a marked chart with a three-byte sequence cut short and a surrogate",
         "\xEF\xBB\xBF#TITLE \xE6\xA1x\xED\xA0\x80\xE6\xA1\x9C\r\n",
         "&#65533;x&#65533;&#65533;&#65533;\x8D\xF7", Encoding::kUtf8},
        {"blanks after a UTF-8 character whose last byte is a lead byte",
         "#TITLE \xE3\x81\x82 \r\n", "\x82\xA0", Encoding::kUtf8},  // あ: ends in 0x82
        // ﾐｸ (D0 B8) is valid UTF-8 ("и"), but nothing else is: Shift_JIS.
        {"half-width katakana that look like UTF-8", "#TITLE \xD0\xB8\r\n", "\xD0\xB8",
         Encoding::kShiftJis},
        {"an accented letter inside a word", "#TITLE Pok\xC3\xA9mon\r\n", "Pok&#233;mon",
         Encoding::kUtf8},
        // 사랑 (BB E7 B6 FB) in CP949.
        {"Korean", "#TITLE \xBB\xE7\xB6\xFB\r\n", "&#49324;&#46993;", Encoding::kCp949},
        // As Shift_JIS, FB would take the blank after it and the value would
        // run together.
        {"a blank after a Korean word", "#TITLE \xBB\xE7\xB6\xFB A \r\n", "&#49324;&#46993; A",
         Encoding::kCp949},
        // 凋花 (F0 BD FC A3): Hanja that CP932 has become its bytes.
        {"Korean Hanja", "#TITLE \xF0\xBD\xFC\xA3 [7key]\r\n", "\x92\x9C\x89\xD4 [7key]",
         Encoding::kCp949},
        // 사 and A2 E8, which CP949 leaves empty.
        {"a character CP949 lacks in a Korean chart", "#TITLE \xBB\xE7\xA2\xE8\r\n",
         "&#49324;&#65533;&#65533;", Encoding::kCp949},
        // ｱｻ (B1 BB) reads as 굳 too: two letters say too little.
        {"half-width katakana that read as one Hangul syllable", "#TITLE \xB1\xBB\r\n", "\xB1\xBB",
         Encoding::kShiftJis},
        {"Japanese before Korean-looking bytes",
         "#GENRE \x83\x65\x83\x4E\x83\x6D\r\n#TITLE \xB0\xA1\xB0\xA1\r\n", "\xB0\xA1\xB0\xA1",
         Encoding::kShiftJis},  // テクノ, ｰ｡ｰ｡
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartHeader header = Read(c.chart);
        EXPECT_TRUE(header.found[ChartHeader::kTitle]);
        EXPECT_EQ(ValueText(header, ChartHeader::kTitle), c.title);
        EXPECT_EQ(header.encoding, c.encoding);
    }
}

// A chart read as UTF-8 or CP949 holds its values in UTF-8, so that a
// reference its author typed stays apart from a character CP932 lacks; the
// page's text of both is the same reference, as it always was.
TEST(ChartHeaderTest, ConvertedChartsHoldTheirValuesInUtf8) {
    using Encoding = ChartHeader::Encoding;
    const struct {
        const char* name;
        std::string chart;
        std::string held;  // UTF-8
        Text page;         // CP932
        Encoding encoding;
    } cases[] = {
        {"a typed reference", "#TITLE \xE6\xA1\x9C &#9829;\r\n", "桜 &#9829;", "\x8D\xF7 &#9829;",
         Encoding::kUtf8},
        {"the character itself", "#TITLE \xE6\xA1\x9C \xE2\x99\xA5\r\n", "桜 ♥", "\x8D\xF7 &#9829;",
         Encoding::kUtf8},
        {"a reference past Unicode's end typed", "\xEF\xBB\xBF#TITLE &#1114111;\r\n", "&#1114111;",
         "&#1114111;", Encoding::kUtf8},
        {"a byte that is no UTF-8 in a marked chart", "\xEF\xBB\xBF#TITLE \x83\x5C\r\n",
         "\xEF\xBF\xBD\\", "&#65533;\\", Encoding::kUtf8},
        {"blanks after a character", "#TITLE \xE3\x81\x82 \t\r\n", "あ", "\x82\xA0",
         Encoding::kUtf8},
        {"Korean and a typed reference", "#TITLE \xBB\xE7\xB6\xFB &#9829;\r\n", "사랑 &#9829;",
         "&#49324;&#46993; &#9829;", Encoding::kCp949},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartHeader header = Read(c.chart);
        EXPECT_EQ(header.encoding, c.encoding);
        EXPECT_EQ(header.values[ChartHeader::kTitle], c.held);
        EXPECT_EQ(ValueText(header, ChartHeader::kTitle), c.page);
    }
    // A Shift_JIS chart's reference is its bytes, as ever.
    const ChartHeader sjis = Read("#TITLE \x8D\xF7 &#9829;\r\n");
    EXPECT_EQ(sjis.values[ChartHeader::kTitle], "\x8D\xF7 &#9829;");
    EXPECT_EQ(ValueText(sjis, ChartHeader::kTitle), "\x8D\xF7 &#9829;");
}

// A real chart file of each encoding gives the same values.
TEST(ChartHeaderTest, TheSameValuesWhateverTheEncoding) {
    testing::TempTree tree;
    const std::string sjis = tree.File(
        "sjis.bms", "#GENRE \x83\x65\x83\x4E\x83\x6D\r\n#TITLE \x8D\xF7\r\n#PLAYLEVEL 3\r\n");
    const std::string utf8 = tree.File("utf8.bms",
                                       "#GENRE \xE3\x83\x86\xE3\x82\xAF\xE3\x83\x8E\r\n"
                                       "#TITLE \xE6\xA1\x9C\r\n#PLAYLEVEL 3\r\n");
    const std::string bom = tree.File("bom.bms",
                                      "\xEF\xBB\xBF#GENRE \xE3\x83\x86\xE3\x82\xAF\xE3\x83\x8E\r\n"
                                      "#TITLE \xE6\xA1\x9C\r\n#PLAYLEVEL 3\r\n");
    const auto read = [](const std::string& path) {
        fs::InputFile file(testing::ToNative(path), path);
        const ChartHeader header = ReadChartHeader(file);
        std::array<Text, ChartHeader::kFieldCount> texts;
        for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
            texts[field] = ValueText(header, field);
        }
        return std::make_pair(texts, header.found);
    };
    const auto expected = read(sjis);
    EXPECT_EQ(expected.first[ChartHeader::kGenre], "\x83\x65\x83\x4E\x83\x6D");  // テクノ
    for (const std::string& path : {utf8, bom}) {
        EXPECT_EQ(read(path), expected) << path;
    }
}

// Bytes without end: `prefix`, then `size` NULs, made as they are read. It
// keeps the largest read asked of it, which is what the reader holds.
class NulSource : public ByteSource {
public:
    NulSource(std::string prefix, std::size_t size) : m_prefix(std::move(prefix)), m_left(size) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        m_largestRead = std::max(m_largestRead, size);
        if (m_at < m_prefix.size()) {
            const std::size_t count = std::min(size, m_prefix.size() - m_at);
            std::memcpy(buffer, m_prefix.data() + m_at, count);
            m_at += count;
            return count;
        }
        const std::size_t count = std::min(size, m_left);
        std::memset(buffer, 0, count);
        m_left -= count;
        return count;
    }

    std::size_t largest_read() const { return m_largestRead; }

private:
    std::string m_prefix;
    std::size_t m_at = 0;
    std::size_t m_left;
    std::size_t m_largestRead = 0;
};

struct CutCase {
    const char* name;
    std::string chart;
    Text title;  // as the page's text
    bool cut;
    std::string held = "";  // where not `title`: the value as held (UTF-8)
};

// A value longer than kLongestValue keeps its first part, cut where a
// character of its text begins and never inside a reference.
TEST(ChartHeaderTest, LongValuesAreCutAtACharacterBoundary) {
    const auto repeat = [](const std::string& unit, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += unit;
        }
        return text;
    };
    const std::string sjis_a = "\x82\xA0";          // あ
    const std::string utf8_e = "\xC3\xA9";          // é, "&#233;" in CP932 text
    const std::string korean = "\xBB\xE7\xB6\xFB";  // 사랑, "&#49324;&#46993;"
    const CutCase cases[] = {
        {"ASCII at the bound", "#TITLE " + repeat("a", 4096) + "\r\n", repeat("a", 4096), false},
        {"ASCII past the bound", "#TITLE " + repeat("a", 5000) + "\r\n", repeat("a", 4096), true},
        {"Shift_JIS: no half character", "#TITLE a" + repeat(sjis_a, 3000) + "\r\n",
         "a" + repeat(sjis_a, 2047), true},
        {"UTF-8: no half reference", "#TITLE caf" + repeat(utf8_e, 3000) + "\r\n",
         "caf" + repeat("&#233;", 682), true, "caf" + repeat(utf8_e, 682)},
        {"Korean: no half reference", "#TITLE A" + repeat(korean, 1000) + "\r\n",
         "A" + repeat("&#49324;&#46993;", 255) + "&#49324;", true,
         "A" + repeat("사랑", 255) + "사"},
        {"UTF-8 kanji: cut as their Shift_JIS", "#TITLE a" + repeat("桜", 3000) + "\r\n",
         "a" + repeat("\x8D\xF7", 2047), true, "a" + repeat("桜", 2047)},
        {"UTF-8 at the bound", "#TITLE a" + repeat("桜", 2047) + "b\r\n",
         "a" + repeat("\x8D\xF7", 2047) + "b", false, "a" + repeat("桜", 2047) + "b"},
        {"a short value after a long one", "#TITLE " + repeat("a", 5000) + "\r\n#TITLE b\r\n", "b",
         false},
        {"a line longer than the reader holds",
         "#TITLE x" + repeat("y", std::size_t{300} * 1024) + "\r\n#ARTIST z\r\n",
         "x" + repeat("y", 4095), true},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartHeader header = Read(c.chart);
        EXPECT_EQ(ValueText(header, ChartHeader::kTitle), c.title);
        EXPECT_EQ(header.values[ChartHeader::kTitle], c.held.empty() ? c.title : c.held);
        EXPECT_EQ(header.cut[ChartHeader::kTitle], c.cut);
        EXPECT_FALSE(header.cut[ChartHeader::kArtist]);
    }
    // The rest of a line too long to hold is passed over, and the lines
    // after it are read.
    EXPECT_EQ(Read(cases[8].chart).values[ChartHeader::kArtist], "z");
    // Held or not, a line is cut at the same place: a blank past it is none,
    // wherever its line feed falls in the reads.
    for (const std::size_t length : {std::size_t{70000}, std::size_t{300000}}) {
        const ChartHeader late = Read("#TITLE" + repeat("y", length) + " late\r\n");
        EXPECT_FALSE(late.found[ChartHeader::kTitle]) << length;
    }
}

// A title of a quarter gigabyte of NULs (a sparse file of 4 KB on disk) took
// gigabytes in every output; now its line is never held past a bound, and the
// value is its first 4 KB.
TEST(ChartHeaderTest, AnEndlessValueIsHeldOnlyInPart) {
    NulSource source("#GENRE g\r\n#TITLE x", std::size_t{64} << 20);
    const ChartHeader header = ReadChartHeader(source);
    EXPECT_EQ(header.values[ChartHeader::kTitle], "x" + std::string(kLongestValue - 1, '\0'));
    EXPECT_TRUE(header.cut[ChartHeader::kTitle]);
    EXPECT_EQ(header.values[ChartHeader::kGenre], "g");
    EXPECT_LE(source.largest_read(), std::size_t{256} * 1024);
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
