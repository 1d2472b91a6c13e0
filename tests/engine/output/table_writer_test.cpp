// The difficulty table over rows in memory, read back as the players read a
// table: the bmstable line of the page, the header's name and symbol, the
// entries each with a level, a digest and a title; one entry per chart
// bytes; the order of the levels; what stands in for a missing value.
#include "output/table_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart_rows.h"
#include "fs/file_system.h"
#include "output/page_writer.h"

namespace korvel {
namespace {

using namespace korvel::testing;
using Json = nlohmann::json;

// A table as the players' readers take it in: the page's lines are searched,
// in any letter case, for `<meta name="bmstable"`; that line is split at
// each '"' and its fourth piece is the header's address. The header must
// have a name and a symbol. An entry counts with a level and an md5 or
// sha256 longer than 24 characters; the players drop one with an empty title.
// Gives {"address": the header's address, "header": the header, "entries":
// the entries}.
Json ReadAsThePlayersDo(const TableFiles& files) {
    Json table = Json::object();
    std::string lower = files.page;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t line_start = 0;
    while (line_start < lower.size()) {
        const std::size_t line_end = lower.find('\n', line_start);
        const std::string line = files.page.substr(line_start, line_end - line_start);
        if (lower.substr(line_start, line_end - line_start).find("<meta name=\"bmstable\"") !=
            std::string::npos) {
            std::vector<std::string> pieces(1);
            for (const char c : line) {
                if (c == '"') {
                    pieces.emplace_back();
                } else {
                    pieces.back() += c;
                }
            }
            EXPECT_GT(pieces.size(), 3u);
            table["address"] = pieces.size() > 3 ? pieces[3] : std::string();
        }
        line_start = line_end == std::string::npos ? lower.size() : line_end + 1;
    }
    const Json header = Json::parse(files.header_json);
    EXPECT_TRUE(header.contains("name") && header["name"].is_string());
    EXPECT_TRUE(header.contains("symbol") && header["symbol"].is_string());
    table["header"] = header;
    table["entries"] = Json::array();
    for (const Json& entry : Json::parse(files.data_json)) {
        const auto long_hash = [&](const char* key) {
            return entry.contains(key) && entry[key].get<std::string>().size() > 24;
        };
        EXPECT_TRUE(entry.contains("level") && entry["level"].is_string()) << entry;
        EXPECT_TRUE(long_hash("md5") || long_hash("sha256")) << entry;
        EXPECT_FALSE(entry["title"].get<std::string>().empty()) << entry;
        table["entries"].push_back(entry);
    }
    return table;
}

// `path` ("/" between names) with the system's separator.
Text Native(Text path) {
    std::replace(path.begin(), path.end(), '/', fs::kSeparator);
    return path;
}

// Rows and their layout, as a list run of a folder gives them.
struct Listed {
    std::vector<ChartRow> rows;
    ListLayout layout;
};

Listed ListOf(std::vector<ChartRow> rows, Text folder = Native("/home/p/\x83\x57\x83\x85")) {
    Listed list;
    list.rows = std::move(rows);
    list.layout.folder = std::move(folder);  // /home/p/ジュ
    return list;
}

TableFiles TableOf(const Listed& list, const TableOptions& options) {
    return WriteTable(list.rows, list.layout, options);
}

TEST(TableWriterTest, ThreeFilesAsThePlayersReadThem) {
    RowValues hostile;
    hostile.title = Text("</script>\"<meta name=\"bmstable\" content=\"evil.json\">");
    hostile.artist = Text("\x81");  // a lone lead byte
    hostile.level = Text("12");
    Listed list = ListOf({WithHashes(MakeRow("Jk", "/c/Jk/S/a.bms"), 1),
                          WithHashes(MakeRow("Jk", "/c/Jk/S/b.bms", hostile), 2)});
    list.layout.by_juke = true;
    list.layout.show_clear = true;
    const TableFiles files = TableOf(list, TableOptions{});

    const Json table = ReadAsThePlayersDo(files);
    EXPECT_EQ(table.value("address", std::string()), kTableHeaderName);
    EXPECT_EQ(table["header"], Json::parse(R"({"name": "ジュ", "symbol": "☆",
        "data_url": "data.json", "level_order": ["1", "12"]})"));
    ASSERT_EQ(table["entries"].size(), 2u);
    EXPECT_EQ(table["entries"][0],
              Json::parse(R"({"md5": ")" + list.rows[0].hashes->md5.str() + R"(", "sha256": ")" +
                          list.rows[0].hashes->sha256.str() +
                          R"(", "level": "1", "title": "T", "artist": "A"})"));
    EXPECT_EQ(table["entries"][1]["title"],
              "</script>\"<meta name=\"bmstable\" content=\"evil.json\">");
    EXPECT_EQ(table["entries"][1]["artist"], "\xEF\xBF\xBD");

    // The page is the list page of the same rows under the table's name
    // (ジュ), with the bmstable line inside its head: nothing else changes.
    const Text page = WritePage(list.rows, list.layout);
    const std::string head =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
        "\r\n" +
        std::string(kTableMetaLine) +
        "\r\n<title>\x83\x57\x83\x85</title></head>\r\n"
        "<body text=black bgcolor=mistyrose><center><h1>\x83\x57\x83\x85</h1>\r\n";
    const std::string list_head_end = "<h1>KORVEL</h1>\r\n";
    const std::size_t list_body = page.find(list_head_end) + list_head_end.size();
    EXPECT_EQ(files.page.substr(0, head.size()), head);
    EXPECT_EQ(files.page.substr(head.size()), page.substr(list_body));
}

TEST(TableWriterTest, NamesItsPageWithTheTableNameEscaped) {
    const struct {
        const char* name;
        const char* shown;  // the title and heading as the page has them
    } cases[] = {
        {"Insane <b>&\"", "Insane &lt;b&gt;&amp;&quot;"},
        {"\xE2\x98\x83 \xE3\x82\xB8", "&#9731; \x83\x57"},  // ☃ (no CP932 form) and ジ
        {"&#9731;", "&amp;#9731;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableOptions options;
        options.name = c.name;
        const TableFiles files =
            TableOf(ListOf({WithHashes(MakeRow("J", "/c/J/S/a.bms"), 1)}), options);
        const std::string shown(c.shown);
        EXPECT_NE(files.page.find("\r\n<title>" + shown + "</title></head>\r\n"),
                  std::string::npos);
        EXPECT_NE(files.page.find("<h1>" + shown + "</h1>\r\n"), std::string::npos);
        EXPECT_EQ(files.page.find("KORVEL"), std::string::npos);
    }
}

TEST(TableWriterTest, OneEntryPerChartBytesAndStandInsForMissingValues) {
    RowValues bare;
    bare.title = kLacks;
    bare.level = kLacks;
    bare.artist = kLacks;
    RowValues other_title;
    other_title.title = Text("copy");
    const TableFiles files =
        TableOf(ListOf({WithHashes(MakeRow("J", "/c/J/S/first.bms"), 1),
                        WithHashes(MakeRow("J", "/c/J/S/copy.bms", other_title), 1),
                        WithHashes(MakeRow("J", Native("/c/J/S/x&#9829;.bms"), bare), 2)}),
                TableOptions{});
    const Json table = ReadAsThePlayersDo(files);
    ASSERT_EQ(table["entries"].size(), 2u);
    EXPECT_EQ(table["entries"][0]["title"], "T");
    EXPECT_EQ(table["entries"][1]["title"], "x♥.bms");
    EXPECT_EQ(table["entries"][1]["level"], "?");
    EXPECT_EQ(table["entries"][1]["artist"], "");
    EXPECT_EQ(table["header"]["level_order"], Json::parse(R"(["1", "?"])"));
}

// Written entry by entry, data.json is laid out byte for byte as
// nlohmann-json lays out the whole of it, as header.json is.
TEST(TableWriterTest, LaidOutAsTheWholeDocumentsAre) {
    RowValues hostile;
    hostile.title = Text("a\"b\\c\r\n\x01");
    hostile.level = kLacks;
    const std::vector<ChartRow> rows = {WithHashes(MakeRow("J", "/c/J/S/a.bms"), 1),
                                        WithHashes(MakeRow("J", "/c/J/S/b.bms", hostile), 2),
                                        WithHashes(MakeRow("J", "/c/J/S/c.bms"), 1)};
    for (std::size_t count = 0; count <= rows.size(); ++count) {
        SCOPED_TRACE(count);
        const TableFiles files =
            TableOf(ListOf(std::vector<ChartRow>(
                        rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count))),
                    {});
        EXPECT_EQ(files.data_json, nlohmann::ordered_json::parse(files.data_json).dump(2) + "\n");
        EXPECT_EQ(files.header_json,
                  nlohmann::ordered_json::parse(files.header_json).dump(2) + "\n");
    }
}

TEST(TableWriterTest, NameAndSymbol) {
    const std::vector<ChartRow> rows = {WithHashes(MakeRow("J", "/J/S/a.bms"), 1)};
    TableOptions given;
    given.name = "My \"table\"";
    given.symbol = "sl";
    const Json header = ReadAsThePlayersDo(TableOf(ListOf(rows), given))["header"];
    EXPECT_EQ(header["name"], "My \"table\"");
    EXPECT_EQ(header["symbol"], "sl");
    // A root has no name of its own: the table is named by the whole path.
    EXPECT_EQ(ReadAsThePlayersDo(TableOf(ListOf(rows, Native("/")), {}))["header"]["name"],
              Native("/"));
}

TEST(TableWriterTest, LevelOrder) {
    EXPECT_EQ(LevelOrder({"12", "2", "?", "1", "10", "-1", "01", "abc", "\xEF\xBC\x91", "2", "-10",
                          "99999999999999999999", "100000000000000000000", "-0", "0", "+3", "1.5"}),
              (std::vector<std::string>{"-10", "-1", "-0", "0", "01", "1", "2", "10", "12",
                                        "99999999999999999999", "100000000000000000000", "+3",
                                        "1.5", "?", "abc", "\xEF\xBC\x91"}));
    EXPECT_EQ(LevelOrder({}), std::vector<std::string>{});
}

TEST(TableWriterTest, EveryRowNeedsItsDigests) {
    EXPECT_THROW(TableOf(ListOf({MakeRow("J", "/J/S/a.bms")}), {}), std::invalid_argument);
}

}  // namespace
}  // namespace korvel
