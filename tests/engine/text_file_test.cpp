// Reading files as text lines: line ends, the end-of-text mark, lines that
// cross the reader's chunks, and files that cannot be opened.
#include "text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_error.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using Lines = std::vector<Text>;

// The reader's chunk size; a line ending right at it must not be cut.
constexpr std::size_t kChunk = 64 * 1024;

struct LinesCase {
    const char* name;
    std::string content;
    Lines lines;
};

TEST(TextFileTest, SplitsContentIntoLines) {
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
        testing::TempTree tree;
        const Text path = tree.File("chart.bms", c.content);
        EXPECT_EQ(ReadTextLines(path), c.lines);

        // The streaming reader gives the same lines one by one.
        TextLineReader reader(path);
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
TEST(TextFileTest, LinesOfEveryLengthAcrossBlocksAndChunks) {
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

    testing::TempTree tree;
    EXPECT_EQ(ReadTextLines(tree.File("long.bms", content)), expected);
}

TEST(TextFileTest, UnopenableFileRaisesFileErrorWithThePathAsGiven) {
    testing::TempTree tree;
    const Text regular = tree.File("plain.txt", "x");
    struct {
        const char* name;
        Text path;
        FileError::Cause cause;
    } const cases[] = {
        {"missing file", tree.Path("missing.bms"), FileError::Cause::kFileNotFound},
        {"path through a regular file", regular + "/chart.bms", FileError::Cause::kBadPath},
        {"dangling link", tree.Link("dangling.bms", tree.Path("gone.bms")),
         FileError::Cause::kFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadTextLines(c.path);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), c.path);
            EXPECT_EQ(error.cause(), c.cause);
        }
    }
}

}  // namespace
}  // namespace korvel
