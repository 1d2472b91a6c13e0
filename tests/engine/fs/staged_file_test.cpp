// StagedFile on real folders: pieces of any size make the file's exact bytes,
// nothing shows at the target before the commit, and a file given up leaves
// the target as it was and no temporary file behind.
#include "fs/staged_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_names.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

TEST(StagedFile, PiecesOfAnySizeMakeTheFileOnlyWhenCommitted) {
    TempTree tree;
    const std::string path = tree.File("out/list", "old");
    std::string expected;
    {
        fs::StagedFile file(ToNative(path));
        // Around and across the buffer's size: small pieces, one that fills
        // it exactly, one larger than it.
        for (const std::size_t size :
             {std::size_t{1}, std::size_t{1000}, fs::StagedFile::kBufferSize - 1001,
              fs::StagedFile::kBufferSize, std::size_t{7}, 3 * fs::StagedFile::kBufferSize + 5}) {
            const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
            file.Write(piece);
            expected += piece;
        }
        EXPECT_EQ(ReadWholeFile(path), "old") << "not before the commit";
        file.Commit();
    }
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_EQ(NamesIn(tree.Path("out")), std::vector<std::string>{"list"});
}

TEST(StagedFile, AFileGivenUpLeavesTheTargetAsItWas) {
    TempTree tree;
    const std::string path = tree.File("out/list", "old");
    {
        fs::StagedFile dropped(ToNative(path));
        dropped.Write(std::string(2 * fs::StagedFile::kBufferSize, 'x'));
    }
    {
        fs::StagedFile discarded(ToNative(path));
        discarded.Write("new");
        discarded.Finish();
        discarded.Discard();
    }
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(NamesIn(tree.Path("out")), std::vector<std::string>{"list"});
}

// Files committed together: every one, in a folder that had none of them.
TEST(StagedFile, FilesCommittedTogether) {
    TempTree tree;
    tree.Folder("out");
    fs::StagedFile a(ToNative(tree.Path("out/a")));
    fs::StagedFile b(ToNative(tree.Path("out/b")));
    a.Write("new a");
    b.Write("new b");
    EXPECT_EQ(NamesIn(tree.Path("out")).size(), 2u) << "two temporary files";
    fs::CommitTogether({&a, &b});
    EXPECT_EQ(ReadWholeFile(tree.Path("out/a")), "new a");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/b")), "new b");
    EXPECT_EQ(NamesIn(tree.Path("out")), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace korvel
