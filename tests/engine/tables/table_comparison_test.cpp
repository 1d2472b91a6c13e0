// The comparison of a collection with a table: which entries are owned and by
// which charts, entries with no hash, courses.
#include "tables/table_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_rows.h"
#include "compared_collection.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// Charts 1 and 2 (chart_rows.h's digests: MD5 "11..11", SHA-256 "1f1f..");
// chart 1 twice, chart 2 once; one chart read without digests.
std::vector<ChartRow> Collection() {
    // The position in this list is the chart number the tests expect: chart 1 is at 0 and 3, chart
    // 2 at 1. The row at 2 has no digests and is in no expected result, yet it holds its place, so
    // reordering the rows changes the expected numbers.
    return {WithHashes(MakeRow("", "/c/a/one.bms"), 1), WithHashes(MakeRow("", "/c/two.bms"), 2),
            MakeRow("", "/c/unread.bms"), WithHashes(MakeRow("", "/c/b/one.bms"), 1)};
}

// Gives 64 characters, the digit and F by turns: '2' gives 2F2F and so on, which must match the
// lower-case digest of chart 2.
std::string Sha256Of(char digit) {
    std::string hex;
    for (int i = 0; i < 32; ++i) {
        hex += digit;
        hex += 'F';  // a table's hex in upper case
    }
    return hex;
}

// With an empty MD5 the SHA-256 is looked up instead, so Sha256Of('2') finds position 1. A digest
// of four digits counts as absent and finds nothing.
TEST(TableComparisonTest, EachEntryOwnedByEveryChartWithItsDigest) {
    const struct {
        const char* name;
        std::string md5;
        std::string sha256;
        std::vector<std::uint32_t> charts;
    } cases[] = {
        {"md5 of a chart in two places", "11111111111111111111111111111111", "", {0, 3}},
        {"md5 in upper case", "22222222222222222222222222222222", "", {1}},
        {"md5 of no chart", "33333333333333333333333333333333", "", {}},
        // The MD5 decides where there is one, whatever the SHA-256 says.
        {"md5 of no chart beside an owned sha256",
         "33333333333333333333333333333333",
         Sha256Of('2'),
         {}},
        {"sha256 only, upper case", "", Sha256Of('2'), {1}},
        {"sha256 only, of no chart", "", Sha256Of('9'), {}},
        {"no hash", "", "", {}},
        {"a digest too short is none", "1111", "", {}},
    };
    const std::vector<ChartRow> rows = Collection();
    const CollectionIndex index(rows);
    for (const auto& c : cases) {
        TableEntry entry;
        entry.md5 = c.md5;
        entry.sha256 = c.sha256;
        EXPECT_EQ(index.ChartsOf(entry), c.charts) << c.name;
    }
}

// Owned counts entries, not charts: the first entry has two charts but adds one, and the last adds
// the other. The entry "three" has a hash that no chart has, so it is in neither count.
TEST(TableComparisonTest, CountsOwnedAndNoHashEntries) {
    DifficultyTable table;
    table.entries = {Entry("1", "one", '1'), Entry("1", "none", '\0'), Entry("2", "three", '3'),
                     Entry("2", "none again", '\0'), Entry("3", "two by sha256", '\0', '\0')};
    // Gives the last entry a SHA-256 and no MD5, so it must count as owned and not among those
    // without a hash.
    table.entries[4].sha256 = Sha256Of('2');
    const std::vector<ChartRow> rows = Collection();
    const TableComparison comparison = CompareTable(table, CollectionIndex(rows));
    EXPECT_EQ(comparison.owned, 2u);
    EXPECT_EQ(comparison.no_hash, 2u);
    ASSERT_EQ(comparison.charts.size(), table.entries.size());
    EXPECT_EQ(comparison.charts[0], (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(comparison.charts[4], (std::vector<std::uint32_t>{1}));
}

// A course is counted by its own list of digests, whichever kind it has. Chart 1 lies in two
// places but counts once, so "Dan 1" owns 2 of 3.
TEST(TableComparisonTest, CoursesCountTheirChartsOwned) {
    DifficultyTable table;
    TableCourse by_md5;
    by_md5.name = "Dan 1";
    by_md5.md5 = {Repeated<16>('1'), Repeated<16>('4'), Repeated<16>('2')};
    TableCourse by_sha256;
    by_sha256.name = "Dan 2";
    by_sha256.sha256 = {HexDigest<32>(Sha256Of('1')), Repeated<32>('5')};
    table.courses = {by_md5, by_sha256};
    const std::vector<ChartRow> rows = Collection();
    const TableComparison comparison = CompareTable(table, CollectionIndex(rows));
    ASSERT_EQ(comparison.courses.size(), 2u);
    EXPECT_EQ(comparison.courses[0].name, "Dan 1");
    EXPECT_EQ(comparison.courses[0].owned, 2u);
    EXPECT_EQ(comparison.courses[0].total, 3u);
    // A missing chart is reported by its digest in hex: 32 characters for an MD5, 64 for a SHA-256
    // below.
    EXPECT_EQ(comparison.courses[0].missing,
              std::vector<std::string>{"44444444444444444444444444444444"});
    EXPECT_EQ(comparison.courses[1].owned, 1u);
    EXPECT_EQ(comparison.courses[1].total, 2u);
    EXPECT_EQ(comparison.courses[1].missing, std::vector<std::string>{std::string(64, '5')});
}

}  // namespace
}  // namespace korvel
