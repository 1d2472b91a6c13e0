// The comparison's page: hostile texts and addresses stay text, nothing runs
// or loads, levels in order, missing first by anchor.
#include "output/against_html.h"

#include <gtest/gtest.h>

#include <string>

#include "compared_collection.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// Each search starts one past the start of the last hit, not past its end, so overlapping hits
// count: "aa" is in "aaa" twice. An empty part would be found at every position, size + 1 times.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A table whose texts and addresses try to break out of the page.
ComparedCollection Hostile() {
    ComparedCollection compared;
    DifficultyTable table;
    table.name = "<b>Evil</b>";
    table.symbol = "\"'";
    table.source = "https://evil.example/?a=1&b=2";
    // The reverse of the entries' order below, so a page that merely followed the entries would
    // show its levels the wrong way round.
    table.level_order = {"2", "1"};
    // Digest 1 belongs to a chart the collection holds twice, digest 9 to none: one owned row and
    // one missing row for the tests that use this table.
    table.entries = {Entry("1", "</table><script>alert(1)</script>", '1'), Entry("2", "fine", '9')};
    table.entries[0].url = "javascript:alert(document.cookie)";
    table.entries[0].url_diff = "https://example.org/diff.zip?a=\"><script>";
    table.entries[1].url = "http://example.org/song.zip";
    table.entries[1].artist = "<img src=x onerror=alert(1)>";
    compared.tables.push_back(table);
    compared.Compare();
    return compared;
}

TEST(AgainstHtmlTest, HostileTextsAndAddressesStayText) {
    const ComparedCollection compared = Hostile();
    const std::string html = WriteAgainstHtml(compared.Report());
    // These three show only that no raw tag got through. The escaped title is looked for as well,
    // since a page that dropped the texts would pass them too.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;/table&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // The javascript: address is shown, never a link.
    EXPECT_EQ(html.find("href=\"javascript"), std::string::npos);
    EXPECT_NE(html.find("javascript:alert(document.cookie)"), std::string::npos);
    // The web addresses are links that tell nothing of the page.
    EXPECT_NE(html.find("<a href=\"https://example.org/diff.zip?a=&quot;&gt;&lt;script&gt;\" "
                        "rel=\"noreferrer noopener\">"),
              std::string::npos);
    EXPECT_NE(html.find("<a href=\"http://example.org/song.zip\" rel=\"noreferrer noopener\">"),
              std::string::npos);
    // Matches https as well, so these are all the links to web addresses: the diff of the first
    // entry and the song of the second. The table's own source is not among them, and the page's
    // inner links begin with # instead.
    EXPECT_EQ(Count(html, "<a href=\"http"), 2u);
}

TEST(AgainstHtmlTest, NothingRunsOrLoads) {
    const ComparedCollection compared = Hostile();
    const std::string html = WriteAgainstHtml(compared.Report());
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the page begins with the doctype, without scanning the rest.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // Under this policy a browser loads nothing and applies an inline style only if its SHA-256 is
    // the one listed. The hash in the page must therefore follow any change to the style's text,
    // or the page loses its styling. Only the start of the source is compared here, not the
    // digest.
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                        "'none'; style-src 'sha256-"),
              std::string::npos);
    // The last two are how a style sheet would load something. The table's artist holds an <img
    // tag, so a text left unescaped fails here too.
    for (const char* loads : {"<img", "<link", "<iframe", "<object", "url(", "@import"}) {
        EXPECT_EQ(html.find(loads), std::string::npos) << loads;
    }
}

TEST(AgainstHtmlTest, OwnedWhereItIsAndLevelsInOrder) {
    const ComparedCollection compared = Hostile();
    const std::string html = WriteAgainstHtml(compared.Report());
    // Both copies of the owned chart, relative to the folder.
    EXPECT_NE(html.find("<tr class=\"owned\"><td>owned</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>Pack/one.bms<br>Copy/one.bms</td>"), std::string::npos);
    // The quoted attribute is matched with its whole tag, so the word "missing" in the style or in
    // an anchor is not counted.
    EXPECT_EQ(Count(html, "<tr class=\"missing\">"), 1u);
    EXPECT_NE(html.find("1 of 2 charts owned"), std::string::npos);
    // level_order puts 2 first.
    EXPECT_LT(html.find("<h3>&quot;&#39;2</h3>"), html.find("<h3>&quot;&#39;1</h3>"));
    // The missing-first anchor names the block its style reorders.
    EXPECT_NE(html.find("<a href=\"#table1-missing\">"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"missing-first\" id=\"table1-missing\">"), std::string::npos);
}

TEST(AgainstHtmlTest, CoursesAndNoHash) {
    ComparedCollection compared;
    DifficultyTable table;
    table.name = "T";
    // Without a digest an entry can match no chart, but it still counts in the total: 0 of 1, with
    // the one named apart in the summary.
    table.entries = {Entry("1", "no digest", '\0')};
    TableCourse course;
    course.name = "Dan <1>";
    // The first chart is owned and the second is not, which gives "1 of 2" and leaves only the
    // digest of sevens, 32 digits for 16 bytes, listed as missing.
    course.md5 = {Repeated<16>('1'), Repeated<16>('7')};
    table.courses = {course};
    compared.tables.push_back(table);
    compared.Compare();
    const std::string html = WriteAgainstHtml(compared.Report());
    EXPECT_NE(html.find("0 of 1 charts owned (1 with no hash: never owned)"), std::string::npos);
    EXPECT_NE(html.find("(no hash)"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>Dan &lt;1&gt;</td><td>1 of 2</td><td><code>" +
                        std::string(32, '7') + "</code>"),
              std::string::npos);
}

}  // namespace
}  // namespace korvel
