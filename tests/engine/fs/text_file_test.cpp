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
