// The list page: the level gauge, the page of a plain list byte for byte, and
// pages split by juke, all made from real chart folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_record.h"
#include "page_builder.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

TEST(ListPageTest, LevelGauge) {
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
        EXPECT_EQ(CChartRecord::LevelGauge(c.level), c.gauge);
    }
}

TEST(ListPageTest, TwoChartPageByteForByte) {
    TempTree tree;
    tree.File("Top/b.bms",
              "#GENRE Techno\r\n#TITLE \x8B\xC8 A&B\r\n#PLAYLEVEL 3\r\n#ARTIST dj\r\n");  // 曲 A&B
    tree.File("Jk/Song/a.bms", "#GENRE <J-POP>\r\n#TITLE Song\r\n#PLAYLEVEL 1000\r\n");

    Lines expected = kPageHead;
    expected.push_back("");
    Append(expected, TableLines());
    // The "TOP DIRECTORY" chart comes first.
    Append(expected, Row({"Techno", "\x8B\xC8 A&B", Gauge(3, 3), "dj"}));  // 曲 A&B
    Append(expected, Row({"&lt;J-POP&gt;", "Song", "1000", kNotFoundCell}));
    expected.push_back(kPageEnd);
    ASSERT_EQ(expected.size(), 26u);

    EXPECT_EQ(MakePage(tree.root(), ListOptions{false, false, false}), Join(expected));
}

TEST(ListPageTest, PageSplitByJuke) {
    TempTree tree;
    tree.File("Top/t.bms", "#TITLE top\r\n");
    tree.File("\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/Song/s.bms", "#TITLE soft\r\n");  // ソフト
    tree.File("NO_JUKE/Song/n.bms", "#TITLE none\r\n");
    const Text soft = "\x83\x5C\x83\x74\x83\x67";  // ソフト

    auto group_rows = [&](const char* title) {
        return Row({kNotFoundCell, title, kNotFoundCell, kNotFoundCell});
    };
    Lines expected = kPageHead;
    Append(expected, Heading("TOP DIRECTORY"));
    Append(expected, TableLines());
    Append(expected, group_rows("top"));
    // "NO_JUKE" sorts before the Shift_JIS name; its group has no heading.
    Append(expected, kCloseTable);
    expected.push_back("");
    Append(expected, TableLines());
    Append(expected, group_rows("none"));
    Append(expected, kCloseTable);
    Append(expected, Heading(soft));
    Append(expected, TableLines());
    Append(expected, group_rows("soft"));
    expected.push_back(kPageEnd);

    EXPECT_EQ(MakePage(tree.root(), ListOptions{false, false, true}), Join(expected));
}

// Header values and juke names are the page's outside input: no byte of them
// may open a tag, even behind a Shift_JIS lead byte that a browser takes for a
// broken character.
TEST(ListPageTest, NoTagCharacterOfAValueOrJukeReachesThePage) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names hold neither raw Shift_JIS bytes nor \"<\" \">\"";
#endif
    TempTree tree;
    tree.File("Ju\x81<img src=x onerror=alert(1)\x81>/Song/a.bms",
              "#TITLE \x81<script \x81>document.title=\"PWNED\"//\x81</script \x81>\r\n"
              "#GENRE <b>\r\n");
    const Text page = MakePage(tree.root(), ListOptions{false, false, true});

    EXPECT_NE(page.find("<td nowrap align=center>\x81&lt;script \x81&gt;document.title=\"PWNED\"//"
                        "\x81&lt;/script \x81&gt;</td>"),
              Text::npos);
    EXPECT_NE(page.find("<tr><td nowrap align=center>Ju\x81&lt;img src=x onerror=alert(1)\x81&gt;"
                        "</td></tr>"),
              Text::npos);
    EXPECT_NE(page.find("<td nowrap align=center>&lt;b&gt;</td>"), Text::npos);
    for (const char* tag : {"<script", "</script", "<img", "<b>"}) {
        EXPECT_EQ(page.find(tag), Text::npos) << tag;
    }
}

TEST(ListPageTest, GetJukeInFolderAndChartNamesIsListedLikeAnyOther) {
    TempTree tree;
    tree.File("XGET_JUKE/Song/GET_JUKE.bms", "#TITLE in-juke\r\n");
    tree.File("XGET_JUKE/GET_JUKE.bms", "#TITLE top\r\n");

    const Text by_juke = MakePage(tree.root(), ListOptions{false, false, true});
    Lines expected = kPageHead;
    Append(expected, Heading("TOP DIRECTORY"));
    Append(expected, TableLines());
    Append(expected, Row({kNotFoundCell, "top", kNotFoundCell, kNotFoundCell}));
    Append(expected, kCloseTable);
    Append(expected, Heading("XGET_JUKE"));
    Append(expected, TableLines());
    Append(expected, Row({kNotFoundCell, "in-juke", kNotFoundCell, kNotFoundCell}));
    expected.push_back(kPageEnd);
    EXPECT_EQ(by_juke, Join(expected));

    // In the all-subfolders layout the entries are plain paths, whatever
    // their names hold.
    tree.File("GET_JUKE.bms", "#TITLE plain\r\n");
    const Text all = MakePage(tree.root(), ListOptions{true, false, false});
    for (const char* title : {"in-juke", "top", "plain"}) {
        EXPECT_NE(all.find("<td nowrap align=center>" + Text(title) + "</td>"), Text::npos)
            << title;
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2 + 1 + 8 + 3 * 7 + 1);
}

}  // namespace
}  // namespace korvel
