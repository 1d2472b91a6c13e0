// The JSON writer over rows in memory, read back by a JSON parser: the
// object's fields and their types, the chart fields of each layout, and
// hostile values that must come back as they went in.
#include "output/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chart_rows.h"

namespace korvel {
namespace {

using namespace korvel::testing;
using Json = nlohmann::json;

Json Parsed(const std::vector<ChartRow>& rows, const ListLayout& options) {
    const std::string json = WriteJson(rows, options);
    EXPECT_EQ(json.back(), '\n');
    return Json::parse(json);  // throws where it does not parse
}

TEST(JsonWriterTest, TheListAndItsCharts) {
    RowValues lacking;
    lacking.genre = kLacks;
    lacking.level = kLacks;
    const std::vector<ChartRow> rows = {
        MakeRow("TOP DIRECTORY", "/c/Top/a.bms", {}, ChartHeader::Encoding::kShiftJis,
                ClearMark::kCleared),
        MakeRow("Jk", "/c/Jk/S/b.bms", lacking, ChartHeader::Encoding::kUtf8,
                ClearMark::kNotCleared),
    };
    const Json list = Parsed(rows, ListLayout{"/c", false, false, false, false});
    EXPECT_EQ(list["generator"], std::string("KORVEL ") + KORVEL_PROJECT_VERSION);
    EXPECT_EQ(list["folder"], "/c");
    EXPECT_EQ(list["layout"], "juke");
    ASSERT_EQ(list["charts"].size(), 2u);
    EXPECT_EQ(list["charts"][0], Json::parse(R"({
        "juke": "TOP DIRECTORY", "path": "/c/Top/a.bms", "genre": "G", "title": "T",
        "level": "1", "artist": "A", "clear": true, "missing": [], "encoding": "Shift_JIS"})"));
    EXPECT_EQ(list["charts"][1], Json::parse(R"({
        "juke": "Jk", "path": "/c/Jk/S/b.bms", "genre": null, "title": "T", "level": null,
        "artist": "A", "clear": false, "missing": ["#GENRE", "#PLAYLEVEL"],
        "encoding": "UTF-8"})"));
    // The fields stand in the order of the CSV's columns.
    const auto in_order = nlohmann::ordered_json::parse(WriteJson(rows, {}));
    std::vector<std::string> keys;
    for (const auto& field : in_order["charts"][0].items()) {
        keys.push_back(field.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"juke", "path", "genre", "title", "level", "artist",
                                              "clear", "missing", "encoding"}));
}

TEST(JsonWriterTest, SubfoldersLayoutNoClearListAndDigests) {
    const std::vector<ChartRow> rows = {WithHashes(MakeRow("", "/c/x.bms"), 4),
                                        MakeRow("", "/c/y.bms")};
    const Json list = Parsed(rows, ListLayout{"/c", true, false, false, true});
    EXPECT_EQ(list["layout"], "subfolders");
    EXPECT_TRUE(list["charts"][0]["juke"].is_null());
    EXPECT_TRUE(list["charts"][0]["clear"].is_null());
    EXPECT_EQ(list["charts"][0]["md5"], rows[0].hashes->md5.str());
    EXPECT_EQ(list["charts"][0]["sha256"], rows[0].hashes->sha256.str());
    EXPECT_TRUE(list["charts"][1]["md5"].is_null());
    // Without the digests there are no such fields.
    EXPECT_FALSE(
        Parsed(rows, ListLayout{"/c", true, false, false, false})["charts"][0].contains("md5"));
    EXPECT_EQ(Parsed({}, ListLayout{"/", false, false, false, false})["charts"], Json::array());
}

// Written chart by chart, the document is laid out byte for byte as
// nlohmann-json lays out the whole of it: no chart, one, several; with and
// without digests; missing keys and values that must be escaped.
TEST(JsonWriterTest, LaidOutAsTheWholeDocumentIs) {
    RowValues hostile;
    hostile.genre = kLacks;
    hostile.title = Text("a\"b\\c\r\n\x01\t</script> \x83\x5c");
    ListLayout layout{"/c \"x\""};
    std::vector<ChartRow> rows = {
        MakeRow("TOP DIRECTORY", "/c/Top/a.bms"),
        WithHashes(MakeRow("Jk", "/c/Jk/S/b.bms", hostile, ChartHeader::Encoding::kShiftJis,
                           ClearMark::kCleared),
                   2),
        MakeRow("Jk", "/c/Jk/S/c\n.bms", {}, ChartHeader::Encoding::kUtf8),
    };
#ifndef _WIN32
    // A path that is no UTF-8, with its bytes; a folder so named too.
    rows.push_back(MakeRow("\x96\xE9", "/c/\x96\xE9/S/d.bms"));
    rows.back().entry.native = "/c/\x96\xE9/S/d.bms";
    layout.native_folder = "/c/\x96\xE9";
#endif
    for (std::size_t count = 0; count <= rows.size(); ++count) {
        for (const bool subfolders : {false, true}) {
            for (const bool hashes : {false, true}) {
                SCOPED_TRACE(std::to_string(count) + (subfolders ? " subfolders" : " juke") +
                             (hashes ? " digests" : ""));
                const std::vector<ChartRow> some(rows.begin(),
                                                 rows.begin() + static_cast<std::ptrdiff_t>(count));
                layout.subfolders = subfolders;
                layout.hashes = hashes;
                const std::string json = WriteJson(some, layout);
                EXPECT_EQ(json, nlohmann::ordered_json::parse(json).dump(2) + "\n");
            }
        }
    }
}

// Names are the native ones, whatever their texts: the twin folders
// «x&#9829;» and «x♥» have one text, and each path names its own file.
TEST(JsonWriterTest, NamesAsOnDisk) {
    const Text path = OnThisSystem("/c/x&#9829;/S/a.bms");
    ChartRow literal = MakeRow("x&#9829;", path);
    literal.entry.native = NativeOfUtf8(path);
    const ChartRow twin = MakeRow("x&#9829;", path);
    ListLayout layout{OnThisSystem("/c/x&#9829;")};
    layout.native_folder = NativeOfUtf8(layout.folder);
    const Json list = Parsed({literal, twin}, layout);
    EXPECT_EQ(list["folder"], OnThisSystem("/c/x&#9829;"));
    EXPECT_EQ(list["charts"][0]["juke"], "x&#9829;");
    EXPECT_EQ(list["charts"][0]["path"], path);
    EXPECT_EQ(list["charts"][1]["juke"], "x♥");
    EXPECT_EQ(list["charts"][1]["path"], OnThisSystem("/c/x♥/S/a.bms"));
    // Exact names have no bytes beside them.
    EXPECT_FALSE(list.contains("folder_bytes"));
    EXPECT_FALSE(list["charts"][0].contains("path_bytes"));
    // Without the native folder, its text is read as a name's.
    EXPECT_EQ(Parsed({}, ListLayout{"/c/x&#9829;"})["folder"], "/c/x♥");
}

#ifndef _WIN32
// A name that is no UTF-8 is shown read as the finder reads it; its bytes
// follow, last, so the file can be opened.
TEST(JsonWriterTest, NameThatIsNoUtf8CarriesItsBytes) {
    ChartRow row = MakeRow("\x96\xE9", "/c/\x96\xE9/S/%.bms");
    row.entry.native = "/c/\x96\xE9/S/%.bms";
    ListLayout layout{"/c\xFF"};
    layout.native_folder = "/c\xFF";
    const auto list = nlohmann::ordered_json::parse(WriteJson({row}, layout));
    EXPECT_EQ(list["folder"], "/c\xEF\xBF\xBD");
    EXPECT_EQ(list["folder_bytes"], "/c%FF");
    EXPECT_EQ(list.items().begin().key(), "generator");
    EXPECT_EQ((--list.end()).key(), "folder_bytes");
    const auto& chart = list["charts"][0];
    EXPECT_EQ(chart["juke"], "夜");
    EXPECT_EQ(chart["path"], "/c/夜/S/%.bms");
    EXPECT_EQ(chart["path_bytes"], "/c/%96%E9/S/%25.bms");
    EXPECT_EQ((--chart.end()).key(), "path_bytes");
}
#endif

TEST(JsonWriterTest, HostileValuesComeBackAsTheyWentIn) {
    const struct {
        const char* name;
        std::string value;  // a title as read
        ChartHeader::Encoding encoding;
        std::string parsed;  // the title the parser gives back
    } cases[] = {
        {"quotes, backslashes, commas", "\"a\\\",b", ChartHeader::Encoding::kShiftJis, "\"a\\\",b"},
        {"controls", std::string("\0\r\x1B[31m\x7F", 8), ChartHeader::Encoding::kShiftJis,
         std::string("\0\r\x1B[31m\x7F", 8)},
        {"markup", "</script><!--", ChartHeader::Encoding::kShiftJis, "</script><!--"},
        {"a reference the author typed", "&#9829;", ChartHeader::Encoding::kShiftJis, "&#9829;"},
        {"a reference a UTF-8 chart's author typed", "&#9829;", ChartHeader::Encoding::kUtf8,
         "&#9829;"},
        {"a UTF-8 chart's characters", "♥가", ChartHeader::Encoding::kUtf8, "♥가"},
        {"a U+10FFFF reference typed", "&#1114111;", ChartHeader::Encoding::kCp949, "&#1114111;"},
        {"Japanese", "\x96\xE9\x8D\xF7", ChartHeader::Encoding::kShiftJis, "夜桜"},
        {"a lone lead byte", "\x81", ChartHeader::Encoding::kShiftJis, "\xEF\xBF\xBD"},
        {"bytes that are no character", "\xFF\x85\x40", ChartHeader::Encoding::kShiftJis,
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowValues values;
        values.title = c.value;
        const Json list = Parsed({MakeRow("J", "/p", values, c.encoding)}, {});
        EXPECT_EQ(list["charts"][0]["title"], c.parsed);
    }
}

}  // namespace
}  // namespace korvel
