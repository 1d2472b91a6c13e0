// The list page, written from rows in memory: the level gauge, a plain page
// byte for byte, pages split by juke, the clear column, and the escaping of
// every text that comes from outside.
#include "output/page_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_builder.h"
#include "shared_texts.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// A row of juke `juke` with the values given; nullptr is a value the chart
// lacks.
ChartRow MakeRow(const char* juke, const char* genre, const char* title, const char* level,
                 const char* artist, ClearMark clear = ClearMark::kNone) {
    ChartRow row;
    row.entry.juke = juke;
    row.entry.path = "/s/chart.bms";
    const char* const values[] = {genre, title, level, artist};
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        row.header.found[field] = values[field] != nullptr;
        row.header.values[field] = values[field] != nullptr ? values[field] : "";
    }
    row.clear = clear;
    return row;
}

TEST(PageWriter, LevelGauge) {
    const struct {
        const char* level;
        Text gauge;
    } cases[] = {
        {"3", Gauge(3, 3)},        {"0", Gauge(0, 6)},      {"x", Gauge(0, 6)},
        {"1", Gauge(1, 5)},        {"6", Gauge(6, 0)},      {" +5", Gauge(5, 1)},
        {"7", Gauge(7, 0)},        {"8", Gauge(8, 0)},      {"9", Gauge(9, 0)},
        {"10", Gauge(6, 0)},       {"-1", Gauge(6, 0)},     {"-2147483648", Gauge(6, 0)},
        {"11", "UNKNOWN LEVEL"},   {"12", "UNKNOWN LEVEL"}, {"100", "UNKNOWN LEVEL"},
        {"\x82\x54", Gauge(0, 6)},  // ５ (full-width digit)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(LevelGauge(c.level), c.gauge);
    }
}

TEST(PageWriter, TwoChartPageByteForByte) {
    const std::vector<ChartRow> rows = {
        MakeRow("TOP DIRECTORY", "Techno", "\x8B\xC8 A&B", "3", "dj"),  // 曲 A&B
        MakeRow("Jk", "<J-POP>", "Song", "1000", nullptr),
    };
    Lines expected = kPageHead;
    expected.push_back("");
    Append(expected, TableLines());
    Append(expected, Row({"Techno", "\x8B\xC8 A&B", Gauge(3, 3), "dj"}));
    Append(expected, Row({"&lt;J-POP&gt;", "Song", "1000", kNotFoundCell}));
    expected.push_back(kPageEnd);
    ASSERT_EQ(expected.size(), 26u);

    EXPECT_EQ(WritePage(rows, PageLayout(false, false, false)), Join(expected));
}

// The gauge is drawn for a level shorter than four bytes as the page writes
// it: "<1" is four bytes once escaped.
TEST(PageWriter, LevelCells) {
    const struct {
        const char* level;
        Text cell;
    } cases[] = {
        {"3", Gauge(3, 3)},   {"999", "UNKNOWN LEVEL"}, {"1000", "1000"},     {"<1", "&lt;1"},
        {"10 ", Gauge(6, 0)}, {nullptr, kNotFoundCell}, {"-99", Gauge(6, 0)},
    };
    for (const auto& c : cases) {
        // The page puts an empty line after every row.
        EXPECT_EQ(TableRow(MakeRow("J", "g", "t", c.level, "a"), false) + "\r\n",
                  Join(Row({"g", "t", c.cell, "a"})))
            << (c.level != nullptr ? c.level : "missing");
    }
}

TEST(PageWriter, PageSplitByJuke) {
    const std::vector<ChartRow> rows = {
        MakeRow("TOP DIRECTORY", nullptr, "top", nullptr, nullptr),
        MakeRow("NO_JUKE", nullptr, "none", nullptr, nullptr),
        MakeRow(kSoftSjis.c_str(), nullptr, "soft 1", nullptr, nullptr),
        MakeRow(kSoftSjis.c_str(), nullptr, "soft 2", nullptr, nullptr),
    };
    auto group_row = [&](const char* title) {
        return Row({kNotFoundCell, title, kNotFoundCell, kNotFoundCell});
    };
    Lines expected = kPageHead;
    Append(expected, Heading("TOP DIRECTORY"));
    Append(expected, TableLines());
    Append(expected, group_row("top"));
    // A juke named "NO_JUKE" gets a table without a heading.
    Append(expected, kCloseTable);
    expected.push_back("");
    Append(expected, TableLines());
    Append(expected, group_row("none"));
    Append(expected, kCloseTable);
    Append(expected, Heading(kSoftSjis));
    Append(expected, TableLines());
    Append(expected, group_row("soft 1"));
    Append(expected, group_row("soft 2"));
    expected.push_back(kPageEnd);

    EXPECT_EQ(WritePage(rows, PageLayout(false, false, true)), Join(expected));
}

TEST(PageWriter, EmptyPages) {
    // Split by juke without a chart: no table at all.
    Lines split = kPageHead;
    split.push_back(kPageEnd);
    EXPECT_EQ(WritePage({}, PageLayout(false, true, true)), Join(split));
    // Otherwise the one table, with its CLEAR cell when asked for.
    Lines plain = kPageHead;
    plain.push_back("");
    Append(plain, TableLines(true));
    plain.push_back(kPageEnd);
    EXPECT_EQ(WritePage({}, PageLayout(false, true, false)), Join(plain));
}

TEST(PageWriter, ClearColumn) {
    const std::vector<ChartRow> rows = {
        MakeRow("J", "g", "t", "2", "a", ClearMark::kCleared),
        MakeRow("J", "g", "t", "2", "a", ClearMark::kNotCleared),
    };
    Lines expected = kPageHead;
    Append(expected, Heading("J"));
    Append(expected, TableLines(true));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", kClearedMark}));
    Append(expected, Row({"g", "t", Gauge(2, 4), "a", kNotClearedMark}));
    expected.push_back(kPageEnd);
    EXPECT_EQ(WritePage(rows, PageLayout(false, true, true)), Join(expected));
}

// Rows of an all-subfolders search have no juke: one table, opened before
// them, whatever else is asked.
TEST(PageWriter, AllSubfoldersPageHasOneTable) {
    const std::vector<ChartRow> rows = {MakeRow("", "g", "a", "1", "x"),
                                        MakeRow("", "g", "b", "1", "x")};
    Lines expected = kPageHead;
    expected.push_back("");
    Append(expected, TableLines());
    Append(expected, Row({"g", "a", Gauge(1, 5), "x"}));
    Append(expected, Row({"g", "b", Gauge(1, 5), "x"}));
    expected.push_back(kPageEnd);
    for (const bool by_juke : {false, true}) {
        EXPECT_EQ(WritePage(rows, PageLayout(true, false, by_juke)), Join(expected)) << by_juke;
    }
}

// Header values and juke names are the page's outside input: no byte of them
// may open a tag, even behind a Shift_JIS lead byte that a browser takes for a
// broken character.
TEST(PageWriter, NoTagCharacterOfAValueOrJukeReachesThePage) {
    const std::vector<ChartRow> rows = {
        MakeRow("Ju\x81<img src=x onerror=alert(1)\x81>", "<b>",
                "\x81<script \x81>document.title=\"PWNED\"//\x81</script \x81>", "<1>", "A&B >"),
    };
    const Text page = WritePage(rows, PageLayout(false, false, true));

    EXPECT_NE(page.find("<td nowrap align=center>\x81&lt;script \x81&gt;document.title=\"PWNED\"//"
                        "\x81&lt;/script \x81&gt;</td>"),
              Text::npos);
    EXPECT_NE(page.find("<tr><td nowrap align=center>Ju\x81&lt;img src=x onerror=alert(1)\x81&gt;"
                        "</td></tr>"),
              Text::npos);
    EXPECT_NE(page.find("<td nowrap align=center>&lt;b&gt;</td>"), Text::npos);
    EXPECT_NE(page.find("<td nowrap align=center>&lt;1&gt;</td>"), Text::npos);
    // "&" stays as it is.
    EXPECT_NE(page.find("<td nowrap align=center>A&B &gt;</td>"), Text::npos);
    for (const char* tag : {"<script", "</script", "<img", "<b>", "<1"}) {
        EXPECT_EQ(page.find(tag), Text::npos) << tag;
    }
}

}  // namespace
}  // namespace korvel
