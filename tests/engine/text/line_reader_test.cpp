// Reading text lines: line ends, the end-of-text mark, lines that cross the
// reader's chunks.
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

using Lines = std::vector<Text>;

// The reader's chunk size; a line ending right at it must not be cut.
constexpr std::size_t kChunk = std::size_t{64} * 1024;

struct LinesCase {
    const char* name;
    std::string content;
    Lines lines;
};

TEST(LineReaderTest, SplitsContentIntoLines) {
    const std::string long_line(3 * kChunk + 17, 'x');
    const LinesCase cases[] = {
        {"CR LF between two lines", "A\r\nB", {"A", "B"}},
        {"empty line, then LF at the end", "A\r\n\r\nB\n", {"A", "", "B"}},
        {"CR alone stays in the line", "A\rB\n", {"A\rB"}},
        {"CR at the very end is no line end", "A\r", {"A\r"}},
        {"0x1A ends the content", std::string("A\x1A") + "B\r\nC\r\n", {"A"}},
        {"0x1A right after a line end", std::string("A\r\n\x1A\r\n"), {"A"}},
        {"empty file", "", {}},
        {"lone LF is one empty line", "\n", {""}},
        {"last LF adds no empty line", "A\n", {"A"}},
        {"Shift_JIS bytes untouched",
         "\x83\x5C\x83\x74\x83\x67\r\n",
         {"\x83\x5C\x83\x74\x83\x67"}},  // ソフト
        {"CR and LF split by the chunk boundary",
         std::string(kChunk - 1, 'a') + "\r\nB",
         {std::string(kChunk - 1, 'a'), "B"}},
        {"LF the first byte of the second chunk",
         std::string(kChunk, 'b') + "\nC",
         {std::string(kChunk, 'b'), "C"}},
        {"line longer than several chunks",
         "first\n" + long_line + "\r\nlast",
         {"first", long_line, "last"}},
        {"0x1A the first byte of the second chunk",
         std::string(kChunk, 'c') + "\x1A" + "after\n",
         {std::string(kChunk, 'c')}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.content);
        TextLineReader reader(source);
        Lines streamed;
        TextView line;
        while (reader.Next(line)) {
            streamed.emplace_back(line);
        }
        EXPECT_EQ(streamed, c.lines);
        EXPECT_FALSE(reader.Next(line)) << "the reader stays at its end";
    }
}

// Line ends are found a block of bytes at a time: lines of every length up to
// a few blocks, ending anywhere in a block and across chunks, must come out
// exactly as a byte-by-byte split gives them.
TEST(LineReaderTest, LinesOfEveryLengthAcrossBlocksAndChunks) {
    std::string content;
    Lines expected;
    for (std::size_t round = 0; content.size() < 3 * kChunk; ++round) {
        const std::size_t length = (round * 37) % 200;
        Text line(length, static_cast<char>('a' + round % 26));
        content += line;
        content += round % 3 == 0 ? "\r\n" : "\n";
        expected.push_back(std::move(line));
    }
    content += "tail";
    expected.push_back("tail");

    MemorySource source(content);
    TextLineReader reader(source);
    Lines read;
    TextView line;
    while (reader.Next(line)) {
        read.emplace_back(line);
    }
    EXPECT_EQ(read, expected);
}

// With key letters, only lines that may begin a key come out: one that
// starts with whitespace, or with "#" and one of the letters.
TEST(LineReaderTest, KeyLettersPassOverLinesThatCanHoldNoKey) {
    std::string content = "#TITLE a\r\n#00111:0101\r\n  #genre b\r\n#\r\n#t\r\nx#TITLE c\r\n";
    for (std::size_t i = 0; i < 3 * kChunk / 16; ++i) {
        content += "#00211:01010101\n";
    }
    content += "\t#ARTIST d\n\n#Artist e";
    TextLineReader::Options options;
    options.key_letters = "TtGgAa";
    MemorySource source(content);
    TextLineReader reader(source, options);
    Lines lines;
    TextView line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    EXPECT_EQ(lines, (Lines{"#TITLE a", "  #genre b", "#t", "\t#ARTIST d", "", "#Artist e"}));
}

// Gives its bytes one at a time, as a slow pipe would.
class TrickleSource : public ByteSource {
public:
    explicit TrickleSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (m_next == m_bytes.size() || size == 0) {
            return 0;
        }
        buffer[0] = m_bytes[m_next++];
        return 1;
    }

private:
    std::string m_bytes;
    std::size_t m_next = 0;
};

Lines AllLines(TextLineReader& reader) {
    Lines lines;
    TextView line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    return lines;
}

bool StartsWithHash(TextView line_start) {
    return !line_start.empty() && line_start[0] == '#';
}

TEST(LineReaderTest, LongLinesAreSkippedUnreadUnlessWanted) {
    const std::string long_value(2 * kChunk, 'y');
    const std::string blanks(2 * kChunk + 3, ' ');
    const std::string content = "#A\n" + std::string(3 * kChunk, 'x') + "\r\n#B\n" + blanks +
                                "#C " + long_value + "\n" + blanks + "\n \t#D\n" +
                                std::string(kChunk + 1, 'z');
    TextLineReader::Options options;
    options.may_want = StartsWithHash;
    for (const bool trickle : {false, true}) {
        SCOPED_TRACE(trickle ? "a byte at a time" : "in chunks");
        MemorySource memory(content);
        TrickleSource slow(content);
        TextLineReader reader(trickle ? static_cast<ByteSource&>(slow) : memory, options);
        // Long lines may lose leading whitespace, so the lines are compared
        // without it.
        Lines trimmed;
        for (const Text& line : AllLines(reader)) {
            trimmed.emplace_back(TrimLeft(line));
        }
        EXPECT_EQ(trimmed, (Lines{"#A", "#B", "#C " + long_value, "", "#D"}));
    }
}

TEST(LineReaderTest, TellsWhetherTheContentIsUtf8) {
    const struct {
        const char* name;
        std::string content;
        bool utf8;
        Lines lines;
    } cases[] = {
        {"empty", "", false, {}},
        {"ASCII only", "#TITLE a\r\n", false, {"#TITLE a"}},
        {"byte-order mark, dropped", "\xEF\xBB\xBF#TITLE a\r\n", true, {"#TITLE a"}},
        {"byte-order mark alone", "\xEF\xBB\xBF", true, {}},
        {"byte-order mark, then no UTF-8", "\xEF\xBB\xBF\x82\xA0", true, {"\x82\xA0"}},
        {"UTF-8 Japanese", "#TITLE \xE3\x81\x82\n", true, {"#TITLE \xE3\x81\x82"}},
        {"four-byte sequence", "\xF0\x9F\x8E\xB5", true, {"\xF0\x9F\x8E\xB5"}},
        {"Shift_JIS Japanese", "#TITLE \x82\xA0\n", false, {"#TITLE \x82\xA0"}},
        // ｽ ﾄ (C3 BD) reads as UTF-8 "ý", but the rest does not.
        {"Shift_JIS that starts like UTF-8", "\xC3\xBD\n\x83\x5C", false, {"\xC3\xBD", "\x83\x5C"}},
        {"sequence cut off at the end", "a\xE3\x81", false, {"a\xE3\x81"}},
        {"overlong form", "\xC0\xAF", false, {"\xC0\xAF"}},
        {"surrogate", "\xED\xA0\x80", false, {"\xED\xA0\x80"}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, {"\xF4\x90\x80\x80"}},
        {"UTF-8 before 0x1A, anything after", "\xE3\x81\x82\x1A\x82\xA0", true, {"\xE3\x81\x82"}},
        {"sequence across the chunk boundary",
         std::string(kChunk - 1, 'a') + "\xE3\x81\x82",
         true,
         {std::string(kChunk - 1, 'a') + "\xE3\x81\x82"}},
        // Valid UTF-8 whose every sequence is two half-width katakana in
        // Shift_JIS, none next to a letter: ﾐｸ (D0 B8, "и"), ｶﾞ (B6 DE) is no
        // UTF-8 at all, ﾃｽ (C3 BD, "ý").
        {"half-width katakana that look like UTF-8",
         "#ARTIST \xD0\xB8\r\n#TITLE \xC3\xBD 2\r\n",
         false,
         {"#ARTIST \xD0\xB8", "#TITLE \xC3\xBD 2"}},
        {"an accented letter inside a word",
         "#TITLE Pok\xC3\xA9mon\r\n",
         true,
         {"#TITLE Pok\xC3\xA9mon"}},
        {"an accented letter ending a word",
         "#TITLE Caf\xC3\xA9\r\n",
         true,
         {"#TITLE Caf\xC3\xA9"}},
        {"an accented letter beginning a word",
         "#TITLE \xC3\xA9t\xC3\xA9\r\n",
         true,
         {"#TITLE \xC3\xA9t\xC3\xA9"}},
        {"a letter that is no katakana lookalike",
         "#TITLE K\xC5\x8Dta\r\n",
         true,
         {"#TITLE K\xC5\x8Dta"}},  // Kōta: 8D is no half-width katakana
        {"a lookalike beside a three-byte character",
         "\xD0\xB8 \xE3\x81\x82",
         true,
         {"\xD0\xB8 \xE3\x81\x82"}},
        {"a letter right after a lookalike at the chunk boundary",
         std::string(kChunk - 2, ' ') + "\xD0\xB8x",
         true,
         {std::string(kChunk - 2, ' ') + "\xD0\xB8x"}},
        {"a letter right before a lookalike at the chunk boundary",
         std::string(kChunk - 1, 'x') + "\xD0\xB8",
         true,
         {std::string(kChunk - 1, 'x') + "\xD0\xB8"}},
        {"lookalikes only across the chunk boundary",
         std::string(kChunk - 1, ' ') + "\xD0\xB8 ",
         false,
         {std::string(kChunk - 1, ' ') + "\xD0\xB8 "}},
    };
    TextLineReader::Options options;
    options.detect_utf8 = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool trickle : {false, true}) {
            MemorySource memory(c.content);
            TrickleSource slow(c.content);
            TextLineReader reader(trickle ? static_cast<ByteSource&>(slow) : memory, options);
            EXPECT_EQ(AllLines(reader), c.lines) << trickle;
            EXPECT_EQ(reader.IsUtf8(), c.utf8) << trickle;
        }
    }
    // Without the option a byte-order mark is content like any other.
    MemorySource source(
        "\xEF\xBB\xBF"
        "a");
    TextLineReader plain(source);
    EXPECT_EQ(AllLines(plain), (Lines{"\xEF\xBB\xBF"
                                      "a"}));
}

}  // namespace
}  // namespace korvel
