/*
 * Pins how the JSON of a table's header and data files becomes TableHeader and TableEntry values.
 * Loose but usable input is normalized: numbers become texts, hex becomes lower case and unusable
 * digests are dropped. Input of the wrong shape throws a TableError, which ErrorOf turns into a
 * text so that the whole message can be compared. The last test covers the quick look that tells a
 * header from a page.
 */
#include "tables/table_json.h"

#include <gtest/gtest.h>

#include <string>

#include "tables/table_error.h"

namespace korvel {
namespace {

// Both names must appear in each error message, the table first and then the file.
const TableFileName kName{"https://example.org/t/", "https://example.org/t/data.json"};

// The message of the TableError `read` throws; empty when it throws none.
template <typename Read>
std::string ErrorOf(Read read) {
    // An empty result means that nothing was thrown, so a malformed case that is accepted fails
    // the comparison of messages.
    try {
        read();
    } catch (const TableError& error) {
        return error.what();
    }
    return {};
}

// The four entries go from full to empty. Level 46 becomes "46" and 1.5 stays "1.5"; a null artist
// reads as empty; the unknown key "other" is passed over; "not a digest" leaves its entry without
// a hash instead of failing the file. The leading byte order mark is skipped.
TEST(TableData, ReadsEveryShapeATableGives) {
    const std::string data =
        "\xEF\xBB\xBF[\n"
        R"({"level": "12", "title": "T", "artist": "A", "md5": "0123456789ABCDEF0123456789abcdef",)"
        R"( "url": "http://u", "url_diff": "https://d", "comment": "c", "other": {"x": [1]}},)"
        "\n"
        R"({"level": 46, "sha256": ")" +
        std::string(64, 'F') +
        R"(", "artist": null},)"
        R"({"level": 1.5, "md5": "not a digest", "title": 7},)"
        R"({})"
        "]";
    const std::vector<TableEntry> entries = ParseTableData(data, kName);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, "12");
    EXPECT_EQ(entries[0].title, "T");
    EXPECT_EQ(entries[0].artist, "A");
    EXPECT_EQ(entries[0].md5, "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(entries[0].sha256.empty());
    EXPECT_EQ(entries[0].url, "http://u");
    EXPECT_EQ(entries[0].url_diff, "https://d");
    EXPECT_EQ(entries[0].comment, "c");
    EXPECT_EQ(entries[1].level, "46");
    EXPECT_EQ(entries[1].sha256, std::string(64, 'f'));
    EXPECT_EQ(entries[1].artist, "");
    EXPECT_FALSE(entries[1].HasNoHash());
    EXPECT_EQ(entries[2].level, "1.5");
    EXPECT_EQ(entries[2].title, "7");
    EXPECT_TRUE(entries[2].HasNoHash());
    EXPECT_TRUE(entries[3].HasNoHash());
}

TEST(TableData, KeepsHostileTextsAsData) {
    const std::string hostile = R"x(<script>alert(1)</script>\u001b[2J\"&amp;,;=HYPERLINK(\"x\"))x";
    // The x delimiter is needed because alert(1) is followed by a quote, which would end a plain
    // raw string.
    const std::string data =
        R"x([{"title": ")x" + hostile + R"x(", "url": "javascript:alert(1)"}])x";
    const std::vector<TableEntry> entries = ParseTableData(data, kName);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "<script>alert(1)</script>\x1b[2J\"&amp;,;=HYPERLINK(\"x\")");
    EXPECT_EQ(entries[0].url, "javascript:alert(1)");
}

struct BadFile {
    // Chooses the parser: ParseTableHeader when true, ParseTableData when false.
    bool header;
    std::string bytes;
    std::string message;  // the whole message, after "table T: F: "
};

// Entries, items, lines and columns count from 1. In the ill-formed text the opening quote is
// column 12 and "a" column 13, so the bad byte is at 14; for 1e999, columns 12 to 16, the place is
// its last character. "item 1.2" is the second course of the first inner list. The words in
// brackets are in nlohmann-json's wording, so a new version of the library may change them.
TEST(TableFiles, EveryMalformedShapeIsAnErrorNamingTheTableTheFileAndThePlace) {
    const BadFile cases[] = {
        {false, "[{\"level\": {\"n\": 1}}]",
         "entry 1, \"level\": an object, not a text or a number"},
        {false, "[{}, {\"md5\": [\"a\"]}]", "entry 2, \"md5\": an array, not a text or a number"},
        {false, "[{}, 3]", "entry 2: a number, not a chart (an object)"},
        {false, "{\"level\": 1}", "an object, not a list of charts (an array)"},
        {false, "[{\"title\": true}]", "entry 1, \"title\": true or false, not a text or a number"},
        {false, "[{\"title\": \"a\xFF\"}]",
         "line 1, column 14: not JSON (syntax error while parsing value - invalid string: "
         "ill-formed UTF-8 byte)"},
        {false, "<!DOCTYPE html>",
         "line 1, column 1: not JSON (syntax error while parsing value - invalid literal)"},
        {false, "[\n{\"level\": \"1\"},\n",
         "line 3, column 1: not JSON (syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal)"},
        {false, "",
         "line 1, column 1: not JSON (syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal)"},
        // Beyond a double.
        {false, "[{\"level\": 1e999}]",
         "line 1, column 16: not JSON (number overflow parsing '1e999')"},
        {true, "{\"name\": 1e999}", "not JSON (number overflow parsing '1e999')"},
        {true, "[]", "an array, not a table header (an object)"},
        {true, "{\"data_url\": \"d.json\"}", "no \"name\""},
        {true, "{\"name\": \"N\"}", "no \"data_url\""},
        {true, "{\"name\": \"N\", \"data_url\": 3}", "\"data_url\": a number, not a text"},
        {true, "{\"name\": \"N\", \"data_url\": \"d\", \"level_order\": \"1,2\"}",
         "\"level_order\": a text, not a list"},
        {true, "{\"name\": \"N\", \"data_url\": \"d\", \"level_order\": [1, {}]}",
         "\"level_order\" item 2: an object, not a text or a number"},
        {true, "{\"name\": \"N\", \"data_url\": \"d\", \"course\": {}}",
         "\"course\": an object, not a list"},
        {true, "{\"name\": \"N\", \"data_url\": \"d\", \"course\": [[{\"name\": \"a\"}, 5]]}",
         "\"course\" item 1.2: a number, not a course"},
        {true,
         "{\"name\": \"N\", \"data_url\": \"d\", \"course\": [{\"name\": \"a\", \"md5\": \"x\"}]}",
         "\"course\" item 1, \"md5\": a text, not a list"},
    };
    for (const BadFile& c : cases) {
        const std::string message = ErrorOf([&] {
            if (c.header) {
                ParseTableHeader(c.bytes, kName);
            } else {
                ParseTableData(c.bytes, kName);
            }
        });
        // Compares the whole message, so a change of wording or punctuation in the parser must be
        // made here too.
        EXPECT_EQ(message, "table " + kName.table + ": " + kName.file + ": " + c.message)
            << c.bytes;
    }
}

// A course may stand in the list directly or inside an inner list, and both end up in one flat
// list in file order: "one" from the inner list, then "two". Of the three MD5 values in "one",
// "short" is dropped, which leaves two, and the upper-case one is lowered. The unknown keys
// "trophy" and "extra" cause no error.
TEST(TableHeader, ReadsLevelOrderAndCoursesInEitherShape) {
    const std::string md5a(32, 'a');
    const std::string md5b(32, 'B');
    const std::string sha(64, 'c');
    const std::string header =
        "\xEF\xBB\xBF{\"name\": \"Starlight\", \"symbol\": \"sr\", "
        "\"data_url\": \"data.json\", \"level_order\": [0, \"1\", 2.5, \"?\"], "
        "\"course\": [[{\"name\": \"one\", \"md5\": [\"" +
        md5a + "\", \"" + md5b + "\", \"short\"]}], {\"name\": \"two\", \"sha256\": [\"" + sha +
        "\"], \"trophy\": [{}]}], \"extra\": null}";
    const TableHeader read = ParseTableHeader(header, kName);
    EXPECT_EQ(read.name, "Starlight");
    EXPECT_EQ(read.symbol, "sr");
    EXPECT_EQ(read.data_url, "data.json");
    EXPECT_EQ(read.level_order, (std::vector<std::string>{"0", "1", "2.5", "?"}));
    ASSERT_EQ(read.courses.size(), 2u);
    EXPECT_EQ(read.courses[0].name, "one");
    ASSERT_EQ(read.courses[0].md5.size(), 2u);
    EXPECT_EQ(read.courses[0].md5[1], std::string(32, 'b'));
    EXPECT_EQ(read.courses[1].name, "two");
    ASSERT_EQ(read.courses[1].sha256.size(), 1u);
    EXPECT_TRUE(read.courses[1].md5.empty());
}

// Only the first character after a byte order mark and white space decides. The accepted text is
// cut off after its first key, so a true result does not mean that the header will parse. A brace
// later in a page does not count.
TEST(TableHeader, TellsAHeaderFromAPage) {
    EXPECT_TRUE(LooksLikeJsonObject("\xEF\xBB\xBF \r\n\t{\"name\""));
    EXPECT_FALSE(LooksLikeJsonObject("<html>{"));
    EXPECT_FALSE(LooksLikeJsonObject("[{}]"));
    EXPECT_FALSE(LooksLikeJsonObject(""));
}

}  // namespace
}  // namespace korvel
