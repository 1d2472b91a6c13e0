// A chart's details in the outputs for other programs: the JSON read back by
// a JSON parser, the CSV's columns, and the table's data.json, each with a
// row without details (a chart passed over) beside one with them.
#include "output/detail_fields.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chart_rows.h"
#include "output/csv_writer.h"
#include "output/json_writer.h"
#include "output/table_writer.h"

namespace korvel {
namespace {

using namespace korvel::testing;
using Json = nlohmann::json;

// Digests are on too, so the tests can see that the details come after them.
ListLayout WithDetailsLayout() {
    ListLayout layout;
    layout.folder = "/c";
    layout.hashes = true;
    layout.details = true;
    return layout;
}

// A Shift_JIS chart's details with a missing sound named in Shift_JIS (ド =
// 83 68) and one whose second byte is "\\" (ソ = 83 5C), and a Korean chart's
// subtitle converted to text with its Hangul as a reference.
std::vector<ChartRow> DetailRows() {
    // Starts from the full details and takes some away, so that a single field without a value can
    // be told from a chart with no details at all.
    ChartDetails korean = MakeDetails();
    korean.subtitle = "&#54620;";
    korean.keys = std::nullopt;
    korean.difficulty = 9;  // no difficulty the players name
    korean.total = std::nullopt;
    korean.lnobj.clear();
    // The tests index these rows by position: 0 has every detail, 1 has none, 2 has some left out.
    // The number given to WithHashes tells their digests apart; 1 yields an md5 of 32 ones.
    return {
        WithDetails(WithHashes(MakeRow("J", "/c/J/S/a.bms"), 1),
                    MakeDetails({"\x83\x68.wav", "snd\\\x83\x5C.ogg"})),
        WithHashes(MakeRow("J", "/c/J/S/b.bms"), 2),
        WithDetails(WithHashes(MakeRow("J", "/c/J/K/k.bms", {}, ChartHeader::Encoding::kCp949), 3),
                    korean),
    };
}

TEST(DetailFieldsTest, JsonFieldsAndTheirTypes) {
    // Json is the sorting type in this file, so the comparisons below look at names and values,
    // not at the order of the keys.
    const Json list = Json::parse(WriteJson(DetailRows(), WithDetailsLayout()));
    const Json& full = list["charts"][0];
    EXPECT_EQ(full["md5"], std::string(32, '1'));
    EXPECT_EQ(full["keys"], "7K");
    EXPECT_EQ(full["notes"], 1000);
    EXPECT_EQ(full["long_notes"], 40);
    // nlohmann::json compares numbers by value, so 150 here would equal a written 150.0. The exact
    // spelling is checked only in the CSV test.
    EXPECT_EQ(full["bpm"], Json::parse(R"({"start":150,"min":75,"max":300.5,"main":150})"));
    EXPECT_EQ(full["length"], 123.457);
    EXPECT_EQ(full["random"], true);
    EXPECT_EQ(full["subtitle"], "[ANOTHER]");
    EXPECT_EQ(full["difficulty"], "ANOTHER");
    EXPECT_EQ(full["total"], 320.5);
    EXPECT_EQ(full["rank"], 2);
    EXPECT_EQ(full["defexrank"], 100);
    EXPECT_EQ(full["lntype"], 1);
    EXPECT_EQ(full["lnobj"], "ZZ");
    EXPECT_EQ(full["stagefile"], "stage.png");
    EXPECT_EQ(full["banner"], "banner.png");
    EXPECT_EQ(full["backbmp"], "back.bmp");
    EXPECT_EQ(full["preview"], "preview.ogg");
    // In the raw string "\\" is JSON's escape for one backslash. The 5C that ends ソ in Shift_JIS
    // must be read as part of that character, not as a second separator.
    EXPECT_EQ(full["missing_files"], Json::parse(R"(["ド.wav", "snd\\ソ.ogg"])"));

    // Every field is there, null, for a chart without details.
    const Json& none = list["charts"][1];
    for (const char* field : {"keys", "notes", "long_notes", "bpm", "length", "random", "subtitle",
                              "difficulty", "total", "rank", "defexrank", "lntype", "lnobj",
                              "stagefile", "banner", "backbmp", "preview", "missing_files"}) {
        // Indexing a const object with a key it lacks is undefined in nlohmann::json, so the test
        // stops here rather than go on to the next line.
        ASSERT_TRUE(none.contains(field)) << field;
        EXPECT_TRUE(none[field].is_null()) << field;
    }

    const Json& korean = list["charts"][2];
    // The reference &#54620; is U+D55C, so the output has the character itself and not the text
    // that stood for it.
    EXPECT_EQ(korean["subtitle"], "한");
    EXPECT_TRUE(korean["keys"].is_null());
    EXPECT_TRUE(korean["difficulty"].is_null());
    EXPECT_TRUE(korean["total"].is_null());
    // An empty #LNOBJ is written as null, but an empty list of missing files stays an array: the
    // chart was looked at and lacks nothing, unlike the row above, where the field is null.
    EXPECT_TRUE(korean["lnobj"].is_null());
    EXPECT_EQ(korean["missing_files"], Json::array());
}

TEST(DetailFieldsTest, NoFieldsWithoutTheLayoutAskingForThem) {
    // Only the details are switched off and the rows still carry them, so it is the layout that
    // decides, not the data.
    ListLayout layout = WithDetailsLayout();
    layout.details = false;
    const Json list = Json::parse(WriteJson(DetailRows(), layout));
    EXPECT_FALSE(list["charts"][0].contains("keys"));
    EXPECT_FALSE(list["charts"][0].contains("missing_files"));
    EXPECT_EQ(WriteCsv(DetailRows(), layout).find("keys"), std::string::npos);
    const TableFiles table = WriteTable(DetailRows(), layout, {});
    EXPECT_EQ(table.data_json.find("keys"), std::string::npos);
}

TEST(DetailFieldsTest, CsvColumnsAfterTheDigests) {
    const std::string csv = WriteCsv(DetailRows(), WithDetailsLayout());
    std::vector<std::string> lines;
    // Splits at each CRLF and steps over its two characters. It relies on the last record ending
    // in CRLF as well, and on no cell holding one.
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        lines.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    // The header and three rows; the lines below index into them.
    ASSERT_EQ(lines.size(), 4u);
    // The JSON's 18 fields become 21 columns, since bpm is spread over four.
    EXPECT_EQ(lines[0],
              "\xEF\xBB\xBFjuke,path,genre,title,level,artist,clear,missing,encoding,md5,sha256,"
              "keys,notes,long_notes,bpm_start,bpm_min,bpm_max,bpm_main,length,random,subtitle,"
              "difficulty,total,rank,defexrank,lntype,lnobj,stagefile,banner,backbmp,preview,"
              "missing_files,path_bytes");
    const std::string digests =
        "," + std::string(32, '1') + "," + DetailRows()[0].hashes->sha256.str();
    // Missing files share one cell, joined by a bar. The comma at the end opens the empty
    // path_bytes cell.
    EXPECT_EQ(lines[1], "J,/c/J/S/a.bms,G,T,1,A,,,Shift_JIS" + digests +
                            ",7K,1000,40,150.0,75.0,300.5,150.0,123.457,true,[ANOTHER],ANOTHER,"
                            "320.5,2,100,1,ZZ,stage.png,banner.png,back.bmp,preview.ogg,"
                            "ド.wav|snd\\ソ.ogg,");
    // 21 empty cells for a chart without details, and its exact path's.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 22), std::string(22, ','));
}

// The third argument is left at its defaults. The details stand beside the table's own keys such
// as md5 and level, under the same names as in the JSON list.
TEST(DetailFieldsTest, TableDataHasTheFieldsAsExtraKeys) {
    const TableFiles table = WriteTable(DetailRows(), WithDetailsLayout(), {});
    const Json data = Json::parse(table.data_json);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0]["md5"], std::string(32, '1'));
    EXPECT_EQ(data[0]["level"], "1");
    EXPECT_EQ(data[0]["keys"], "7K");
    EXPECT_EQ(data[0]["bpm"]["max"], 300.5);
    EXPECT_EQ(data[0]["missing_files"].size(), 2u);
    // Null rather than left out, as in the JSON list, so a reader finds the same keys in each
    // entry.
    EXPECT_TRUE(data[1]["notes"].is_null());
    EXPECT_EQ(data[2]["subtitle"], "한");
}

}  // namespace
}  // namespace korvel
