// korvel-list --against run as a child process: a small collection of charts
// whose digests are known, compared with table files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "charts/chart_digest.h"
#include "child_process.h"
#include "file_bytes.h"
#include "temp_tree.h"

namespace korvel::testing {
namespace {

using Json = nlohmann::json;

// Gives the MD5 and SHA-256 of the bytes in one pass. The tables below take their digests from
// here, so these tests check how charts are matched, not whether the hash values themselves are
// right.
ChartHashes DigestsOf(const std::string& bytes) {
    ChartDigest digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Finish();
}

// Works on its own copy, so the caller's digest is unchanged. The cast to unsigned char is needed
// because std::toupper is undefined for negative char values.
std::string Upper(std::string hex) {
    for (char& c : hex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex;
}

// Any change to these texts changes their digests. The tables follow by themselves, since they
// compute the digests from the same constants.
const std::string kOne = "#TITLE One\r\n#PLAYLEVEL 1\r\n";
const std::string kTwo = "#TITLE Two\r\n#PLAYLEVEL 2\r\n";
const std::string kMine = "#TITLE Mine\r\n";

class KorvelListAgainstTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may add files without disturbing the others.
    void SetUp() override {
        // One in two places, Two deep down as a .pms (the list alone would
        // see neither), a chart of no table.
        m_tree.File("charts/PackA/one/one.bms", kOne);
        // The same bytes as PackA/one/one.bms: one digest that must lead to two paths.
        m_tree.File("charts/Copies/one.bms", kOne);
        m_tree.File("charts/PackB/x/y/two.pms", kTwo);
        m_tree.File("charts/PackA/mine/mine.bms", kMine);

        // A page naming its header, upper-case digests, an entry owned by its
        // SHA-256 alone, one of no chart, one with no hash; levels as numbers.
        const Json header = {
            {"name", "Starlight"},
            {"symbol", "sr"},
            {"data_url", "data.json"},
            {"level_order", {"2", "1"}},
            {"course",
             {{{"name", "Dan"}, {"md5", {DigestsOf(kOne).md5.str(), std::string(32, 'e')}}}}}};
        // Two of the four entries are owned: One by its MD5 and Two by its SHA-256. No chart has
        // the digest of 32 times 'a', and the last entry has nothing to match by.
        const Json data = {
            {{"level", 1}, {"title", "One"}, {"md5", Upper(DigestsOf(kOne).md5.str())}},
            {{"level", "2"},
             {"title", "Two"},
             {"sha256", DigestsOf(kTwo).sha256.str()},
             {"url", "javascript:alert(1)"}},
            {{"level", "2"}, {"title", "Gone"}, {"md5", std::string(32, 'a')}},
            {{"level", "3"}, {"title", "No hash"}}};
        // Starts a chain of relative names: the page names header.json, which names data.json, all
        // in one folder. Tests that pass header.json skip the first step.
        m_tables.File("star/index.html",
                      "<html><head>\n<meta name=\"bmstable\" content=\"header.json\">\n</head>"
                      "</html>\n");
        m_tables.File("star/header.json", header.dump());
        m_tables.File("star/data.json", data.dump());
        m_tables.File("other/header.json",
                      Json{{"name", "Other"}, {"symbol", "o"}, {"data_url", "d.json"}}.dump());
        // Json::array is spelled out because braces around a single value may be taken as that
        // value instead of a list of one.
        m_tables.File(
            "other/d.json",
            Json::array({{{"title", "Mine"}, {"level", "1"}, {"md5", DigestsOf(kMine).md5.str()}}})
                .dump());
    }

    // The captured streams go to m_io, outside both the chart folder and the tables, so output
    // never becomes input of a later run.
    ChildResult Run(const std::vector<std::string>& args) const {
        return RunChild(KORVEL_LIST_PATH, args, m_io.Path("stdout"), m_io.Path("stderr"));
    }

    TempTree m_tree;
    TempTree m_tables;
    TempTree m_io;
};

TEST_F(KorvelListAgainstTest, ComparesEveryChartWithEachTable) {
    const std::string out = m_io.Path("against.json");
    const ChildResult result = Run({"--against", m_tables.Path("star/index.html"), "--against",
                                    m_tables.Path("other/header.json"), "--format", "json", "-o",
                                    out, m_tree.Path("charts")});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // The leading line feed requires the Starlight line to start a line of its own, and the two
    // tables must follow each other in the order of their --against options.
    EXPECT_NE(result.err.find("\nStarlight: 2 of 4 charts owned (1 with no hash)\n"
                              "Other: 1 of 1 charts owned (0 with no hash)\n"),
              std::string::npos)
        << result.err;
    const Json json = Json::parse(ReadWholeFile(out));
    ASSERT_EQ(json["tables"].size(), 2u);
    const Json& star = json["tables"][0];
    EXPECT_EQ(star["source"], m_tables.Path("star/index.html"));
    EXPECT_EQ(star["fetched"], nullptr);
    EXPECT_EQ(star["owned"], 2);
    EXPECT_EQ(star["total"], 4);
    // Paths are relative to the folder searched and sorted, so Copies comes before PackA although
    // it was created later.
    EXPECT_EQ(star["entries"][0]["paths"], Json::array({"Copies/one.bms", "PackA/one/one.bms"}));
    // The table gave this level as the number 1; it comes out as a string.
    EXPECT_EQ(star["entries"][0]["level"], "1");
    EXPECT_EQ(star["entries"][1]["paths"], Json::array({"PackB/x/y/two.pms"}));
    EXPECT_EQ(star["entries"][2]["owned"], false);
    EXPECT_EQ(star["entries"][3]["owned"], false);
    // The course lists the MD5 of One and 32 times 'e', which no chart has: one owned, one
    // missing.
    EXPECT_EQ(star["courses"][0]["owned"], 1);
    EXPECT_EQ(star["courses"][0]["missing"], Json::array({std::string(32, 'e')}));
    EXPECT_EQ(json["tables"][1]["entries"][0]["paths"], Json::array({"PackA/mine/mine.bms"}));
}

TEST_F(KorvelListAgainstTest, PageAndCsvOfTheSameComparison) {
    const std::string page = m_io.Path("against.html");
    const ChildResult html =
        Run({"--against", m_tables.Path("star/header.json"), "-o", page, m_tree.Path("charts")});
    ASSERT_EQ(html.exit_status, 0) << html.err;
    const std::string text = ReadWholeFile(page);
    EXPECT_NE(text.find("2 of 4 charts owned"), std::string::npos);
    // The entry for Two carries a javascript: address, which must not become a link.
    EXPECT_EQ(text.find("href=\"javascript"), std::string::npos);
    EXPECT_EQ(text.find("<script"), std::string::npos);

    const ChildResult csv = Run(
        {"--against", m_tables.Path("star/header.json"), "--format=csv", m_tree.Path("charts")});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    // Both paths share one quoted field, parted by a bare line feed, while CR LF ends the records.
    EXPECT_NE(csv.out.find("\r\nStarlight,1,One,,1,\"Copies/one.bms\nPackA/one/one.bms\","),
              std::string::npos)
        << csv.out;
}

// A readable table comes first each time, so one bad table must fail the whole run.
TEST_F(KorvelListAgainstTest, ATableThatCannotBeReadWritesNothing) {
    const std::string out = m_io.Path("against.html");
    m_tables.File("bad/header.json", "{\"name\": \"Bad\", \"data_url\": ");
    // A title that is no UTF-8: the data is no JSON.
    m_tables.File("latin1/header.json", "{\"name\": \"L\", \"data_url\": \"data.json\"}");
    // The byte E9 opens a multi-byte UTF-8 sequence, but a quote follows it. The header is valid,
    // so only reading the data can fail.
    m_tables.File("latin1/data.json", "[{\"title\": \"caf\xE9\", \"level\": \"1\"}]");
    for (const std::string& table :
         {m_tables.Path("nowhere/header.json"), m_tables.Path("bad/header.json"),
          m_tables.Path("latin1/header.json")}) {
        const ChildResult result = Run({"--against", m_tables.Path("star/header.json"), "--against",
                                        table, "-o", out, m_tree.Path("charts")});
        EXPECT_EQ(result.exit_status, 1) << table;
        // The message must name the table as given on the command line, even where the fault lies
        // in its data.json.
        EXPECT_NE(result.err.find(table), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << table;
    }
}

TEST_F(KorvelListAgainstTest, ATablesNameCannotDriveTheTerminal) {
    // The doubled backslashes leave JSON escapes in the file, which parsing turns into real ESC
    // and BEL bytes.
    m_tables.File("esc/header.json",
                  "{\"name\": \"\\u001b]0;owned\\u0007Esc\", \"data_url\": \"d.json\"}");
    // An empty list is a valid table: 0 of 0 charts, exit status 0.
    m_tables.File("esc/d.json", "[]");
    const ChildResult result = Run({"--against", m_tables.Path("esc/header.json"), "-o",
                                    m_io.Path("a.html"), m_tree.Path("charts")});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find("\\x1B]0;owned\\x07Esc: 0 of 0 charts owned"), std::string::npos)
        << result.err;
    // Looks for a raw ESC byte anywhere in standard error, not just in the table's line.
    EXPECT_EQ(result.err.find('\x1B'), std::string::npos);
}

// Status 2 marks a wrong command line, unlike the 1 of an unreadable table. The cases are
// --offline without --against, --against combined with --hash or with --table, and an empty table
// name.
TEST_F(KorvelListAgainstTest, UsageErrors) {
    const std::string charts = m_tree.Path("charts");
    const std::string table = m_tables.Path("star/header.json");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--offline", charts},
          std::vector<std::string>{"--against", table, "--hash", "--format", "csv", charts},
          std::vector<std::string>{"--against", table, "--table", m_io.Path("t"), charts},
          std::vector<std::string>{"--against", "", charts}}) {
        EXPECT_EQ(Run(args).exit_status, 2) << args[0] << " " << args[1];
    }
}

}  // namespace
}  // namespace korvel::testing
