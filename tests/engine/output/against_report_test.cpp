// What every writer of a comparison shows alike: paths relative to the
// folder, the order of levels, counts, which addresses become links.
#include "output/against_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compared_collection.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// Below the folder's native form where the report has it (the runs'), else
// below its text.
TEST(AgainstReportTest, PathsRelativeToTheFolder) {
    const struct {
        const char* folder;
        const char* path;
        const char* shown;
    } cases[] = {
        {"/music", "/music/Pack/one.bms", "Pack/one.bms"},
        {"/music/", "/music/Pack/one.bms", "Pack/one.bms"},
        {"/", "/one.bms", "one.bms"},
        // A folder whose name only begins the same is no parent.
        {"/music", "/musical/one.bms", "/musical/one.bms"},
        // 表 ends in the byte of a backslash: the separator after it counts.
        {"/\x95\x5C", "/\x95\x5C/a.bms", "a.bms"},
    };
    for (const bool native : {true, false}) {
        for (const auto& c : cases) {
            const std::vector<ChartRow> rows = {MakeRow("", OnThisSystem(c.path))};
            const std::vector<DifficultyTable> tables;
            const std::vector<TableComparison> comparisons;
            const Text folder = OnThisSystem(c.folder);
            const AgainstReport report{folder, native ? NativeOf(folder) : fs::NativeString(), rows,
                                       tables, comparisons};
            EXPECT_EQ(ChartPathUtf8(report, 0), OnThisSystem(c.shown))
                << c.path << (native ? " (native)" : " (text)");
        }
    }
}

// A name with a character CP932 lacks has the text of one that spells out
// its reference: each is shown as the file it is.
TEST(AgainstReportTest, PathsAreTheFilesNotTheirTexts) {
    std::vector<ChartRow> rows = {MakeRow("", OnThisSystem("/m/&#44032;.bms")),
                                  MakeRow("", OnThisSystem("/m/&#44032;.bms"))};
    rows[0].entry.native = NativeOfUtf8(OnThisSystem("/m/\xea\xb0\x80.bms"));
    rows[1].entry.native = NativeOfUtf8(OnThisSystem("/m/&#44032;.bms"));
    const std::vector<DifficultyTable> tables;
    const std::vector<TableComparison> comparisons;
    const AgainstReport report{OnThisSystem("/m"), NativeOfUtf8(OnThisSystem("/m")), rows, tables,
                               comparisons};
    EXPECT_EQ(ChartPathUtf8(report, 0), "\xea\xb0\x80.bms");
    EXPECT_EQ(ChartPathUtf8(report, 1), "&#44032;.bms");
    EXPECT_EQ(FolderUtf8(report), OnThisSystem("/m"));
}

TEST(AgainstReportTest, LevelsInTheTablesOrderThenTheOthers) {
    DifficultyTable table;
    table.level_order = {"2", "1", "unused", "2"};
    for (const char* level : {"x", "1", "10", "2", "3", "1", "-1"}) {
        table.entries.push_back(Entry(level, "t", '1'));
    }
    std::vector<std::string> levels;
    std::vector<std::vector<std::size_t>> entries;
    for (const LevelEntries& level : EntriesByLevel(table)) {
        levels.push_back(level.level);
        entries.push_back(level.entries);
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"2", "1", "-1", "3", "10", "x"}));
    EXPECT_EQ(entries[1], (std::vector<std::size_t>{1, 5}));
}

TEST(AgainstReportTest, CountsAndSummary) {
    EXPECT_EQ(CountText(0), "0");
    EXPECT_EQ(CountText(999), "999");
    EXPECT_EQ(CountText(1234), "1,234");
    EXPECT_EQ(CountText(1234567), "1,234,567");
    DifficultyTable table;
    table.name = "Starlight";
    table.entries.resize(1234);
    TableComparison comparison;
    comparison.owned = 5;
    comparison.no_hash = 2;
    EXPECT_EQ(SummaryLine(table, comparison),
              "Starlight: 5 of 1,234 charts owned (2 with no hash)");
}

TEST(AgainstReportTest, OnlyWebAddressesAreLinks) {
    for (const char* url : {"http://a.example/x.zip", "https://a.example/", "HTTPS://A.EXAMPLE/"}) {
        EXPECT_TRUE(IsWebAddress(url)) << url;
    }
    for (const char* url : {"javascript:alert(1)", " http://a.example/", "data:text/html,x",
                            "file:///etc/passwd", "//a.example/x", "httpx://a.example/", ""}) {
        EXPECT_FALSE(IsWebAddress(url)) << url;
    }
}

}  // namespace
}  // namespace korvel
