// Progress of a long run: shown on a terminal, wiped before the status line,
// and absent when standard error is a file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "temp_tree.h"

namespace korvel::testing {
namespace {

constexpr int kCharts = 600;

// Runs korvel-list with standard error on a new pseudo-terminal; returns what
// the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& args, int& exit_status) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string terminal = ptsname(master);
    std::vector<char*> argv;
    std::string program = KORVEL_LIST_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(terminal.c_str(), O_WRONLY | O_NOCTTY);
        const int out = open("/dev/null", O_WRONLY);
        if (err < 0 || out < 0 || dup2(err, STDERR_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Read until the child's end of the terminal is closed (EIO).
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return received;
}

// The lines a terminal shows for `received`: "\r" returns to the start of the
// line and later bytes overwrite earlier ones; trailing blanks are dropped.
std::vector<std::string> ScreenLines(const std::string& received) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;
    auto finish = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        line.clear();
        column = 0;
    };
    for (const char byte : received) {
        if (byte == '\r') {
            column = 0;
        } else if (byte == '\n') {
            finish();
        } else {
            if (column < line.size()) {
                line[column] = byte;
            } else {
                line.push_back(byte);
            }
            ++column;
        }
    }
    if (!line.empty()) {
        finish();
    }
    return lines;
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kCharts; ++i) {
            m_tree.File("charts/Juke/Song/" + std::to_string(i) + ".bms",
                        "#GENRE G\r\n#TITLE T\r\n#PLAYLEVEL 5\r\n#ARTIST A\r\n");
        }
    }
    TempTree m_tree;
};

TEST_F(ProgressTest, TerminalSeesProgressThenCleanStatusLines) {
    int exit_status = -1;
    const std::string received = RunOnTerminal({"--by-juke", m_tree.Path("charts")}, exit_status);

    EXPECT_EQ(exit_status, 0);
    EXPECT_NE(received.find("\rsearching: "), std::string::npos) << received;
    EXPECT_NE(received.find("\rlisting: 0/600"), std::string::npos) << received;
    const std::vector<std::string> expected = {"検索ファイル　：　600", "解析エラー　　：　0"};
    EXPECT_EQ(ScreenLines(received), expected) << received;
}

TEST_F(ProgressTest, FileSeesOnlyTheStatusLines) {
    TempTree io;
    const ChildResult result =
        RunChild(KORVEL_LIST_PATH, {m_tree.Path("charts")}, io.Path("stdout"), io.Path("stderr"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "検索ファイル　：　600\n解析エラー　　：　0\n");
}

}  // namespace
}  // namespace korvel::testing
