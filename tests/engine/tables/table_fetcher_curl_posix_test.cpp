/*
 * Runs the real fetcher against a local HTTP server that a Python script provides. The suite
 * shares one server and one site folder, while each test has its own limits, settings and folder
 * for kept copies. One test reads a whole table through ReadDifficultyTable and then takes its
 * server away to reach the kept copy; the others call the fetcher directly for failures, size
 * limits and compressed transfers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "table_server.h"
#include "tables/table_error.h"
#include "tables/table_fetcher.h"
#include "tables/table_read_settings.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using testing::TableServer;
using testing::TempTree;

const std::string kMd5(32, '7');

// The served folder: a page, its header and the data, each in a folder of
// its own, and a file over the tests' limit.
void MakeSite(const TempTree& tree) {
    // The viewport meta comes first with a content of its own, so taking the first content found
    // would fail. Against /t/index.html the reference gives /h/header.json; against
    // /redirect/3/t/index.html it would give /redirect/h/header.json, which shows whether the
    // redirects were followed before resolving.
    tree.File("site/t/index.html",
              "<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"x.json\">"
              "<meta content=\"../../h/header.json\" name=\"bmstable\"></head></html>");
    tree.File("site/h/header.json",
              R"({"name": "Served", "symbol": "sv", "data_url": "/d/data.json"})");
    tree.File("site/d/data.json", R"([{"level": 3, "title": "served", "md5": ")" + kMd5 + R"("}])");
    // 4096 bytes is four times the 1024 limit set below and exactly the larger one.
    tree.File("site/big.json", std::string(4096, ' '));
}

std::unique_ptr<TableServer> ServerOf(const TempTree& tree) {
    return std::make_unique<TableServer>(KORVEL_PYTHON, KORVEL_TABLE_SERVER, tree.Path("site"));
}

// One server for the suite: starting Python is the slow part of a test.
class Fetching : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The raw pointers own their
    // objects until TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        site = new TempTree;
        MakeSite(*site);
        server = ServerOf(*site).release();
    }
    static void TearDownTestSuite() {
        // The server goes before the folder it serves.
        delete server;
        delete site;
    }

    // Runs anew for each test, so no kept copy passes from one test to another. The two timeouts
    // also appear in the expected text of the slow case, as 2 s and 1 s, and must change together
    // with it.
    Fetching() {
        m_limits.connect_timeout_ms = 2000;
        m_limits.file_timeout_ms = 1000;
        m_settings.limits = m_limits;
        m_settings.kept_folder = m_tree.Folder("kept");
    }

    // The cause of the fetch of `address`; empty when it works.
    std::string CauseOf(const std::string& address) const {
        // Only FetchError is turned into text; another exception leaves the function and fails the
        // test.
        try {
            SystemTableFetcher()->Fetch(address, m_limits);
        } catch (const FetchError& error) {
            return error.what();
        }
        return {};
    }

    static TempTree* site;
    static TableServer* server;
    TempTree m_tree;
    FetchLimits m_limits;
    TableReadSettings m_settings;
};

TempTree* Fetching::site = nullptr;
TableServer* Fetching::server = nullptr;

TEST_F(Fetching, ReadsAServedTableThroughRedirectsAndKeepsItForOffline) {
    std::vector<std::string> warnings;
    TableReadOptions options{false, [&](const std::string& w) { warnings.push_back(w); }};
    // A server of its own, to be stopped.
    MakeSite(m_tree);
    std::unique_ptr<TableServer> own = ServerOf(m_tree);
    // Its references are taken against where the redirects end.
    const std::string source = own->Address("/redirect/3/t/index.html");
    const DifficultyTable table = ReadDifficultyTable(source, options, m_settings);
    EXPECT_EQ(table.name, "Served");
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].level, "3");
    EXPECT_EQ(table.entries[0].md5, kMd5);
    EXPECT_TRUE(table.fetched.has_value());

    // Taken while the server still exists, since own is null after the reset.
    const std::string port_address = own->Address("");
    own.reset();
    const DifficultyTable kept = ReadDifficultyTable(source, options, m_settings);
    EXPECT_EQ(kept.entries.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    // Searching back from position 0 makes this a test of the prefix, which stops before the port
    // number.
    EXPECT_EQ(warnings[0].rfind("table " + source + ": cannot connect to 127.0.0.1:", 0), 0u)
        << warnings[0];
    EXPECT_NE(warnings[0].find("; using the copy kept "), std::string::npos);

    options.offline = true;
    EXPECT_EQ(ReadDifficultyTable(source, options, m_settings).entries.size(), 1u);
    // Still the one warning from the failed connection: reading offline on purpose adds none.
    EXPECT_EQ(warnings.size(), 1u);
    try {
        ReadDifficultyTable(port_address + "/t/index.html", options, m_settings);
        ADD_FAILURE() << "a page never fetched by its own address was read offline";
    } catch (const TableError& error) {
        // Kept by its address as the table named it, not as fetched.
        EXPECT_NE(std::string(error.what()).find("no copy kept"), std::string::npos);
    }
}

TEST_F(Fetching, EachFailureNamesItsCause) {
    // The redirect cases pin the limit from both sides: 4 in the path still reaches the file, 5 is
    // refused.
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {
        {"/missing.json", "HTTP status 404"},
        {"/status/500", "HTTP status 500"},
        {"/loop", "more than 5 redirects"},
        {"/redirect/5/h/header.json", "more than 5 redirects"},
        {"/redirect/4/h/header.json", ""},
        {"/slow/h/header.json", "timed out (2 s to connect, 1 s for the file)"},
        {"/to?file%3A%2F%2F%2Fetc%2Fpasswd", "redirected to an address that is not http or https"},
    };
    for (const auto& c : cases) {
        const std::string cause = CauseOf(server->Address(c.path));
        // An empty cause needs its own test, because an empty prefix would match any failure.
        EXPECT_TRUE(c.cause.empty() ? cause.empty() : cause.rfind(c.cause, 0) == 0)
            << c.path << ": " << cause;
    }
    // TLS spoken to a server that speaks plain HTTP.
    std::string https = server->Address("/h/header.json");
    https.insert(4, "s");
    EXPECT_EQ(CauseOf(https).rfind("TLS failed", 0), 0u) << CauseOf(https);
}

TEST_F(Fetching, NeverHoldsMoreThanTheLimitToldOrNot) {
    m_limits.most_bytes = 1024;
    EXPECT_EQ(CauseOf(server->Address("/big.json")), "larger than the limit of 1 KiB");
    EXPECT_EQ(CauseOf(server->Address("/chunked/big.json")), "larger than the limit of 1 KiB");
    // Decompressed, it is over the limit too, though its compressed bytes are few.
    EXPECT_EQ(CauseOf(server->Address("/gzip/big.json")), "larger than the limit of 1 KiB");
    // A file of exactly the limit is taken whole.
    m_limits.most_bytes = 4096;
    EXPECT_EQ(
        SystemTableFetcher()->Fetch(server->Address("/chunked/big.json"), m_limits).bytes.size(),
        4096u);
}

// The caller gets the decompressed bytes, the same text MakeSite wrote, and the address it asked
// for, as nothing redirected.
TEST_F(Fetching, TakesCompressedTransfers) {
    const FetchedFile file =
        SystemTableFetcher()->Fetch(server->Address("/gzip/h/header.json"), m_limits);
    EXPECT_EQ(file.bytes, R"({"name": "Served", "symbol": "sv", "data_url": "/d/data.json"})");
    EXPECT_EQ(file.address, server->Address("/gzip/h/header.json"));
}

}  // namespace
}  // namespace korvel
