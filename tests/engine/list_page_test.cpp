// The list page: the level gauge, the page of a plain list byte for byte, and
// pages split by juke, all made from real chart folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_entry.h"
#include "chart_finder.h"
#include "chart_record.h"
#include "list_run.h"
#include "search_run.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using Lines = std::vector<Text>;

Text Repeat(const Text& piece, int times) {
    Text out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

Text Gauge(int full, int empty) {
    return Repeat("\x81\x9A", full) + Repeat("\x81\x99", empty);  // ★ ☆
}

Text Join(const Lines& lines) {
    Text out;
    for (const Text& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

void Append(Lines& lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

const Lines kPageHead = {
    "<html><head><title>KORVEL</title></head>",
    "<body text=black bgcolor=mistyrose><center><h1>KORVEL</h1>",
};
const Text kPageEnd = "</center></table></body></html>";

// The table's opening and header row, ending with the empty line the list
// run puts after every table head.
const Lines kTableLines = {
    "<table border=1 bgcolor=white width=90%>",
    "<tr bgcolor=lightskyblue>",
    "<th nowrap align=center><font color=white>GENRE</font></th>",
    "<th nowrap align=center><font color=white>TITLE</font></th>",
    "<th nowrap align=center><font color=white>PLAYLEVEL</font></th>",
    "<th nowrap align=center><font color=white>ARTIST</font></th>",
    "</tr>",
    "",
};

Lines Heading(const Text& juke) {
    return {
        "</center><div align=left>",
        "<table border=0 bgcolor=white cellpadding=7>",
        "<tr><td nowrap align=center>" + juke + "</td></tr>",
        "</table><br><center>",
    };
}

const Lines kCloseTable = {"</table>", "<br><br><br>"};

Lines Row(const Text& genre, const Text& title, const Text& level, const Text& artist) {
    return {
        "<tr>",
        "<td nowrap align=center>" + genre + "</td>",
        "<td nowrap align=center>" + title + "</td>",
        "<td nowrap align=center>" + level + "</td>",
        "<td nowrap align=center>" + artist + "</td>",
        "</tr>",
        "",
    };
}

Text MakePage(const Text& folder, bool subfolders, bool by_juke) {
    CChartFinder finder;
    RunSearch(finder, folder, subfolders);
    Text page;
    Text status;
    RunList(ListOptions{subfolders, false, by_juke}, folder, finder, page, status);
    return page;
}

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
    testing::TempTree tree;
    tree.File("Top/b.bms",
              "#GENRE Techno\r\n#TITLE \x8B\xC8 A&B\r\n#PLAYLEVEL 3\r\n#ARTIST dj\r\n");  // 曲 A&B
    tree.File("Jk/Song/a.bms", "#GENRE <J-POP>\r\n#TITLE Song\r\n#PLAYLEVEL 1000\r\n");

    Lines expected = kPageHead;
    expected.push_back("");
    Append(expected, kTableLines);
    // The "TOP DIRECTORY" chart comes first, whatever the listing order.
    Append(expected, Row("Techno", "\x8B\xC8 A&B", Gauge(3, 3), "dj"));  // 曲 A&B
    Append(expected, Row("&lt;J-POP&gt;", "Song", "1000", "<font color=blue>NOT FOUND</font>"));
    expected.push_back(kPageEnd);
    ASSERT_EQ(expected.size(), 26u);

    EXPECT_EQ(MakePage(tree.root(), false, false), Join(expected));
}

TEST(ListPageTest, PageSplitByJuke) {
    testing::TempTree tree;
    tree.File("Top/t.bms", "#TITLE top\r\n");
    tree.File("\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/Song/s.bms", "#TITLE soft\r\n");  // ソフト
    tree.File("NO_JUKE/Song/n.bms", "#TITLE none\r\n");
    const Text soft = "\x83\x5C\x83\x74\x83\x67";  // ソフト

    const Text not_found = "<font color=blue>NOT FOUND</font>";
    auto group_rows = [&](const char* title) {
        return Row(not_found, title, not_found, not_found);
    };
    Lines soft_group = kCloseTable;
    Append(soft_group, Heading(soft));
    Append(soft_group, kTableLines);
    Append(soft_group, group_rows("soft"));
    Lines no_juke_group = kCloseTable;
    no_juke_group.push_back("");
    Append(no_juke_group, kTableLines);
    Append(no_juke_group, group_rows("none"));

    // The two jukes follow the order the file system lists their folders in.
    CChartFinder finder;
    RunSearch(finder, tree.root(), false);
    ASSERT_EQ(finder.GetSize(), 3);
    const bool soft_first = SplitChartEntry(finder.GetAt(1)).juke == soft;

    Lines expected = kPageHead;
    Append(expected, Heading("TOP DIRECTORY"));
    Append(expected, kTableLines);
    Append(expected, group_rows("top"));
    Append(expected, soft_first ? soft_group : no_juke_group);
    Append(expected, soft_first ? no_juke_group : soft_group);
    expected.push_back(kPageEnd);

    EXPECT_EQ(MakePage(tree.root(), false, true), Join(expected));
}

TEST(ListPageTest, JukeHeadingEscapesTagCharacters) {
    testing::TempTree tree;
    tree.File("<b>x<i>/Song/a.bms", "#TITLE t\r\n");

    const Text page = MakePage(tree.root(), false, true);
    EXPECT_NE(page.find("\r\n<tr><td nowrap align=center>&lt;b&gt;x&lt;i&gt;</td></tr>\r\n"),
              Text::npos);
    EXPECT_EQ(page.find("<b>"), Text::npos);
}

TEST(ListPageTest, GetJukeInFolderAndChartNamesIsListedLikeAnyOther) {
    testing::TempTree tree;
    tree.File("XGET_JUKE/Song/GET_JUKE.bms", "#TITLE in-juke\r\n");
    tree.File("XGET_JUKE/GET_JUKE.bms", "#TITLE top\r\n");

    const Text by_juke = MakePage(tree.root(), false, true);
    Lines expected = kPageHead;
    Append(expected, Heading("TOP DIRECTORY"));
    Append(expected, kTableLines);
    const Text not_found = "<font color=blue>NOT FOUND</font>";
    Append(expected, Row(not_found, "top", not_found, not_found));
    Append(expected, kCloseTable);
    Append(expected, Heading("XGET_JUKE"));
    Append(expected, kTableLines);
    Append(expected, Row(not_found, "in-juke", not_found, not_found));
    expected.push_back(kPageEnd);
    EXPECT_EQ(by_juke, Join(expected));

    // In the all-subfolders layout the entries are plain paths, whatever
    // their names hold.
    tree.File("GET_JUKE.bms", "#TITLE plain\r\n");
    const Text all = MakePage(tree.root(), true, false);
    for (const char* title : {"in-juke", "top", "plain"}) {
        EXPECT_NE(all.find("<td nowrap align=center>" + Text(title) + "</td>"), Text::npos)
            << title;
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2 + 1 + 8 + 3 * 7 + 1);
}

}  // namespace
}  // namespace korvel
