// StagedFile on real folders: pieces of any size make the file's exact bytes,
// nothing shows at the target before the commit, and a file given up leaves
// the target as it was and no temporary file behind.
#include "fs/staged_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include "fs/posix/left_temp_files.h"
#endif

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

#ifndef _WIN32
// The number of a process that is gone: a child that exited and was waited
// for.
pid_t GoneProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A save removes the temporary files that a killed process left in its
// folder, and nothing else: not those of a live process, not a link of the
// same name (nor what it leads to), not a name that only looks alike.
TEST(StagedFile, ASaveRemovesTheTemporaryFilesOfProcessesThatAreGone) {
    TempTree tree;
    const std::string gone = std::to_string(GoneProcess());
    const std::string live = std::to_string(::getpid());
    const std::string left = ".korvel-" + gone + "-0.tmp";
    tree.File("out/" + left, "half");
    const std::vector<std::string> kept = {
        ".korvel-" + live + "-3.tmp",   // a save under way
        ".korvel-" + gone + "-1.tmp",   // a link
        ".korvel-" + gone + "-2.tmp~",  // a name of another pattern
        ".korvel-" + gone + "-x.tmp",   //
        ".korvel-0" + gone + "-4.tmp",  //
        ".korvel--" + gone + "-5.tmp",  //
        "korvel-" + gone + "-6.tmp",    //
        ".korvel-" + gone + ".tmp",     //
        "linked",
    };
    for (const std::string& name : kept) {
        if (name.find("-1.tmp") == std::string::npos) {
            tree.File("out/" + name, "other");
        }
    }
    ASSERT_EQ(::symlink("linked", tree.Path("out/.korvel-" + gone + "-1.tmp").c_str()), 0);
    fs::WriteFileAtomically(ToNative(tree.Path("out/list")), "new");

    std::vector<std::string> expected = kept;
    expected.emplace_back("list");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(tree.Path("out")), expected);
    EXPECT_EQ(ReadWholeFile(tree.Path("out/linked")), "other");
}

// The process a temporary file's name tells: exactly the names saves make.
TEST(StagedFile, TheProcessOfATemporaryFileName) {
    EXPECT_EQ(fs::posix::TempFileProcess(fs::posix::TempFileName(4242, 17).c_str()), 4242);
    EXPECT_EQ(fs::posix::TempFileProcess(".korvel-1-0.tmp"), 1);
    for (const char* name :
         {".korvel-0-1.tmp", ".korvel-99999999999-1.tmp", ".korvel-12-.tmp", ".korvel--1-2.tmp",
          ".korvel-+1-2.tmp", ".korvel-1-2.tmp.tmp", ".korvel-1-2-3.tmp", ".korvel-.tmp",
          ".korvel-1-2.tm", "x.korvel-1-2.tmp"}) {
        EXPECT_EQ(fs::posix::TempFileProcess(name), std::nullopt) << name;
    }
}
#endif

}  // namespace
}  // namespace korvel
