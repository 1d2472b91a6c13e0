// Files committed together on Linux, in a child process that a signal meets
// in the middle of the renames: a signal that ends the program waits until
// every file is new; a process killed outright leaves a record from which
// the next save in the folder puts every old file back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_names.h"
#include "fs/staged_file.h"
#include "system_call_faults.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using fs::posix::RealSystemCalls;
using namespace korvel::testing;

int g_calls_left = 0;  // the call that raises the signal: 1 for the next
int g_signal = 0;

void CountDown() {
    if (--g_calls_left == 0) {
        ::raise(g_signal);
    }
}
int SignalAtRename(int from_folder, const char* from, int to_folder, const char* to) {
    CountDown();
    return RealSystemCalls().renameat(from_folder, from, to_folder, to);
}
int SignalAtLink(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    CountDown();
    return RealSystemCalls().linkat(from_folder, from, to_folder, to, flags);
}

// Commits new a, b and c in `folder` in a child process whose call
// `calls_left` of `hooked` (renameat or linkat) raises `signal` first; the
// child's wait status.
int CommitInChild(const std::string& folder, bool at_link, int calls_left, int signal) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        SystemCallFaults faults;
        if (at_link) {
            faults.calls().linkat = SignalAtLink;
        } else {
            faults.calls().renameat = SignalAtRename;
        }
        g_calls_left = calls_left;
        g_signal = signal;
        try {
            fs::WriteFilesAtomically(
                {{folder + "/a", "new a"}, {folder + "/b", "new b"}, {folder + "/c", "new c"}});
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(CommitTogether, ASignalThatEndsTheProgramWaitsUntilEveryFileIsNew) {
    for (const int calls_left : {1, 2, 3}) {
        SCOPED_TRACE(calls_left);
        TempTree tree;
        tree.File("out/a", "old a");
        tree.File("out/b", "old b");
        const int status = CommitInChild(tree.Path("out"), false, calls_left, SIGTERM);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(ReadWholeFile(tree.Path("out/a")), "new a");
        EXPECT_EQ(ReadWholeFile(tree.Path("out/b")), "new b");
        EXPECT_EQ(ReadWholeFile(tree.Path("out/c")), "new c");
        EXPECT_EQ(NamesIn(tree.Path("out")), (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST(CommitTogether, AProcessKilledAmongTheRenamesIsPutBackByTheNextSave) {
    struct Case {
        const char* name;
        bool at_link;
        int calls_left;
        bool a_was_there;
    } const cases[] = {
        {"killed keeping the second old file", true, 2, true},
        {"killed after one rename", false, 2, true},
        {"killed after two renames", false, 3, true},
        {"killed after a new file's rename", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        if (c.a_was_there) {
            tree.File("out/a", "old a");
        }
        tree.File("out/b", "old b");
        tree.File("out/c", "old c");
        const std::vector<std::string> before = NamesIn(tree.Path("out"));
        const int status = CommitInChild(tree.Path("out"), c.at_link, c.calls_left, SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_GT(NamesIn(tree.Path("out")).size(), before.size()) << "what the commit left";

        fs::WriteFileAtomically(tree.Path("out/other"), "other");
        if (c.a_was_there) {
            EXPECT_EQ(ReadWholeFile(tree.Path("out/a")), "old a");
        }
        EXPECT_EQ(ReadWholeFile(tree.Path("out/b")), "old b");
        EXPECT_EQ(ReadWholeFile(tree.Path("out/c")), "old c");
        std::vector<std::string> after = before;
        after.emplace_back("other");
        EXPECT_EQ(NamesIn(tree.Path("out")), after);
    }
}

// A record another user could have planted, or one whose names are not of
// the commit's own making, is left alone and puts nothing back.
TEST(CommitTogether, ARecordNotOfTheProgramsMakingIsLeftAlone) {
    TempTree tree;
    tree.File("out/b", "old b");
    tree.File("out/victim", "kept");
    // Process 1 is never gone; one that is: a child that has ended.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    const std::string record = ".korvel-" + std::to_string(gone) + ".commit";
    // The backup of "b" is not a temporary file of that process.
    tree.File("out/" + record, std::string("b\0victim\0", 9));
    fs::WriteFileAtomically(tree.Path("out/other"), "other");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/b")), "old b");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/victim")), "kept");
    EXPECT_EQ(NamesIn(tree.Path("out")),
              (std::vector<std::string>{record, "b", "other", "victim"}));
}

// A record that cannot be put back stays, and so do the old versions it
// keeps: they are the only copies of those files left.
TEST(CommitTogether, TheOldVersionsOfARecordThatStaysAreKept) {
    TempTree tree;
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    const std::string pid = std::to_string(gone);
    const std::string record = ".korvel-" + pid + ".commit";
    const std::string backup = ".korvel-" + pid + "-0.tmp";
    tree.File("out/a", "new a");
    tree.File("out/" + backup, "old a");
    // Its second entry names a target outside the folder: no record of ours.
    tree.File("out/" + record, "a" + std::string(1, '\0') + backup + std::string(1, '\0') + "../x" +
                                   std::string(2, '\0'));
    fs::WriteFileAtomically(tree.Path("out/other"), "other");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/" + backup)), "old a");
    EXPECT_EQ(NamesIn(tree.Path("out")), (std::vector<std::string>{backup, record, "a", "other"}));
}

}  // namespace
}  // namespace korvel
