// The comparison as JSON: its shape, laid out as its whole dump, texts that
// are no UTF-8 mended.
#include "output/against_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "compared_collection.h"

namespace korvel {
namespace {

using namespace korvel::testing;
using Json = nlohmann::ordered_json;

// A table with everything set beside one with little more than a name and a source, so the tests
// see both a value and what stands in for its absence.
ComparedCollection TwoTables() {
    ComparedCollection compared;
    DifficultyTable first;
    first.name = "Starlight";
    first.symbol = "sr";
    first.source = "https://example.org/table.html";
    first.fetched = "2026-12-18T04:00:00Z";
    first.level_order = {"1", "2"};
    // The byte FF occurs nowhere in UTF-8. Written as it is, it would make Json::parse throw, so
    // the writer has to replace it before the text goes out.
    first.entries = {Entry("1", "one", '1'), Entry("2", "bad \xFF byte", '\0')};
    first.entries[0].url = "http://a.example/1.zip";
    TableCourse course;
    course.name = "Dan";
    course.md5 = {Repeated<16>('1'), Repeated<16>('6')};
    first.courses = {course};
    DifficultyTable empty;
    empty.name = "Empty";
    empty.source = "/tables/empty/header.json";
    compared.tables = {first, empty};
    compared.Compare();
    return compared;
}

TEST(AgainstJsonTest, ShapeOfTablesEntriesAndCourses) {
    const ComparedCollection compared = TwoTables();
    const Json json = Json::parse(WriteAgainstJson(compared.Report()));
    EXPECT_EQ(json["folder"], "/music");
    // Stops the test if a table is lacking, because the lines below index both of them.
    ASSERT_EQ(json["tables"].size(), 2u);
    const Json& table = json["tables"][0];
    EXPECT_EQ(table["name"], "Starlight");
    EXPECT_EQ(table["symbol"], "sr");
    EXPECT_EQ(table["source"], "https://example.org/table.html");
    EXPECT_EQ(table["fetched"], "2026-12-18T04:00:00Z");
    EXPECT_EQ(table["level_order"], Json::array({"1", "2"}));
    EXPECT_EQ(table["owned"], 1);
    EXPECT_EQ(table["total"], 2);
    // An ordered_json keeps its keys in the order read and compares them in that order, so this
    // fixes the order of the fields as well as their values. An absent digest is null, but an
    // absent address is an empty string.
    EXPECT_EQ(table["entries"][0], Json::parse(R"({"level": "1", "title": "one", "artist": "Artist",
                  "md5": "11111111111111111111111111111111", "sha256": null,
                  "url": "http://a.example/1.zip", "url_diff": "", "owned": true,
                  "paths": ["Pack/one.bms", "Copy/one.bms"]})"));
    // EF BF BD is U+FFFD, the replacement character, standing in for the one bad byte; the text
    // around it is kept.
    EXPECT_EQ(table["entries"][1]["title"], "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(table["entries"][1]["owned"], false);
    EXPECT_EQ(table["entries"][1]["md5"], nullptr);
    EXPECT_EQ(table["courses"], Json::parse(R"([{"name": "Dan", "owned": 1, "total": 2,
                  "missing": ["66666666666666666666666666666666"]}])"));
    // A time that was never set is null, while a list without elements stays an empty array.
    EXPECT_EQ(json["tables"][1]["fetched"], nullptr);
    EXPECT_EQ(json["tables"][1]["entries"], Json::array());
}

TEST(AgainstJsonTest, LaidOutAsTheWholeDocumentIs) {
    ComparedCollection none;
    for (ComparedCollection* compared : {&none}) {
        const std::string json = WriteAgainstJson(compared->Report());
        // Parsing and dumping again gives back the same text only if indentation, spacing, escapes
        // and the final newline are those of dump(2). It needs the ordered type: plain
        // nlohmann::json would sort the keys and the two texts would differ.
        EXPECT_EQ(json, Json::parse(json).dump(2) + "\n");
    }
    // The same check with entries, courses, an empty list and a mended text in the document. By
    // default dump leaves characters beyond ASCII as they are, so the writer must not escape them
    // either.
    const ComparedCollection compared = TwoTables();
    const std::string json = WriteAgainstJson(compared.Report());
    EXPECT_EQ(json, Json::parse(json).dump(2) + "\n");
}

}  // namespace
}  // namespace korvel
