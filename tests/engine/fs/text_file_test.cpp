// Reading a whole file as text lines, and files that cannot be opened.
#include "fs/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/file_error.h"
#include "temp_tree.h"

namespace korvel::fs {
namespace {

using korvel::testing::ToNative;

TEST(TextFileTest, ReadsEveryLineOfAFile) {
    testing::TempTree tree;
    const std::string path = tree.File("clear.dat",
                                       "A\r\n\r\nB\rC\n\x83\x5C\x1A"
                                       "after\r\n");
    EXPECT_EQ(ReadTextLines(ToNative(path), path),
              (std::vector<Text>{"A", "", "B\rC", "\x83\x5C"}));
    EXPECT_TRUE(ReadTextLines(ToNative(tree.File("empty.dat", "")), "empty").empty());
}

// Each line becomes text as a name does, the file's encoding told as a whole.
TEST(TextFileTest, LinesBecomeTextAsNamesDo) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Text> lines;
    } cases[] = {
        {"Shift_JIS kept", "\x83\x5C\r\n\xB1\r\n", {"\x83\x5C", "\xB1"}},         // ソ ｱ
        {"UTF-8", "\xE3\x82\xBD\r\n\xEA\xB0\x80\r\n", {"\x83\x5C", "&#44032;"}},  // ソ 가
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "a\r\nb",
         {"a", "b"}},
        {"a marked file's line that is no UTF-8", "\xEF\xBB\xBF\x83\x5C", {"\x83\x5C"}},
        // A Shift_JIS file whose one line reads as UTF-8 ("и"): the file is
        // not UTF-8, and its line is the katakana ﾐｸ.
        {"half-width katakana that look like UTF-8", "\xD0\xB8\r\n", {"\xD0\xB8"}},
        {"CP949 and stray bytes",
         "\xBB\xE7\xB6\xFB\r\n\x83\r\n",
         {"&#49324;&#46993;", "&#65533;"}},  // 사랑
    };
    testing::TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.File("clear.dat", c.bytes);
        EXPECT_EQ(ReadTextLines(ToNative(path), path), c.lines);
    }
}

TEST(TextFileTest, UnopenableFileRaisesFileErrorNamingItsShownPath) {
    testing::TempTree tree;
    const std::string regular = tree.File("plain.txt", "x");
    struct {
        const char* name;
        std::string path;
        FileError::Cause cause;
    } const cases[] = {
        {"missing file", tree.Path("missing.bms"), FileError::Cause::kFileNotFound},
        {"a folder", tree.Folder("folder"), FileError::Cause::kAccessDenied},
#ifndef _WIN32
        {"path through a regular file", regular + "/chart.bms", FileError::Cause::kBadPath},
        {"dangling link", tree.Link("dangling.bms", tree.Path("gone.bms")),
         FileError::Cause::kFileNotFound},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadTextLines(ToNative(c.path), "shown");
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), "shown");
            EXPECT_EQ(error.cause(), c.cause);
        }
    }
}

}  // namespace
}  // namespace korvel::fs
