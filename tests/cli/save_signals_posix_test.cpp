// A signal that ends korvel-list during a save: the temporary file goes, the
// old page stays, and the program ends by that signal. The save is held in
// its fsync (the system-call table makes the hold) while the signal comes.
#include "save_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_names.h"
#include "fs/file_system.h"
#include "fs/staged_file.h"
#include "list_command.h"
#include "system_call_faults.h"
#include "temp_tree.h"

namespace korvel::cli {
namespace {

using testing::NamesIn;
using testing::ReadWholeFile;
using testing::SystemCallFaults;
using testing::TempTree;

int g_told = -1;  // where the held fsync says it has begun

int HeldFsync(int /*fd*/) {
    const char begun = 'x';
    if (::write(g_told, &begun, 1) != 1) {
        ::_exit(3);
    }
    for (;;) {
        ::pause();
    }
}

TEST(SaveSignals, ASignalDuringTheSaveRemovesTheTemporaryFileAndEndsTheProgram) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        TempTree tree;
        const std::string page = tree.File("out/page.html", "the old page");
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(told[0]);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave one
            g_told = told[1];
            SystemCallFaults faults;
            faults.calls().fsync = HeldFsync;
            const SaveSignals interrupted_save;
            fs::WriteFileAtomically(page, std::string(100000, 'p'));
            ::_exit(0);
        }
        ::close(told[1]);
        char begun = 0;
        ASSERT_EQ(::read(told[0], &begun, 1), 1);
        ::close(told[0]);
        EXPECT_EQ(NamesIn(tree.Path("out")).size(), 2u) << "the temporary file is there";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(NamesIn(tree.Path("out")), std::vector<std::string>{"page.html"});
        EXPECT_EQ(ReadWholeFile(page), "the old page");
    }
}

// The result cache is written through a temporary file too: a signal while
// korvel-list writes it leaves no temporary file in the cache folder, and
// the program ends by that signal.
TEST(SaveSignals, ASignalDuringTheCacheWriteRemovesTheTemporaryFile) {
    TempTree tree;
    tree.File("S/a.bms", "#TITLE a\r\n");
    tree.File("cache/.keep", "");
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(told[0]);
        ::setenv("XDG_CACHE_HOME", tree.Path("cache").c_str(), 1);
        std::FILE* const none = std::fopen("/dev/null", "w");
        g_told = told[1];
        SystemCallFaults faults;
        faults.calls().fsync = HeldFsync;
        ::_exit(Main({tree.Path("S")}, Streams{none, none}));
    }
    ::close(told[1]);
    char begun = 0;
    ASSERT_EQ(::read(told[0], &begun, 1), 1);
    ::close(told[0]);
    EXPECT_EQ(NamesIn(tree.Path("cache/korvel")).size(), 1u) << "the temporary file is there";
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(NamesIn(tree.Path("cache/korvel")), std::vector<std::string>{});
}

// Outside a save the program's own handling of the signals is as it was.
TEST(SaveSignals, TheSignalsAreTheProgramsOwnAgainAfterTheSave) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    { const SaveSignals interrupted_save; }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace korvel::cli
