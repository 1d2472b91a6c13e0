// Progress of a long run: shown on a terminal, wiped before the status line,
// and absent when standard error is a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "temp_tree.h"

namespace korvel::testing {
namespace {

constexpr int kCharts = 600;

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
    const ChildResult result = RunOnTerminal(KORVEL_LIST_PATH, {"--by-juke", m_tree.Path("charts")},
                                             OnTerminal::kStandardError, "/dev/null");
    const std::string& received = result.err;

    EXPECT_EQ(result.exit_status, 0);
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
