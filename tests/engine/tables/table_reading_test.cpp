/*
 * Checks ReadDifficultyTable from end to end, comparing table fields and the exact text of error
 * messages and warnings. The local tests write pages, headers and data files into a temporary
 * folder and read them by path. The KeptCopies tests read http and https addresses through a fake
 * fetcher, with a folder for kept copies and a clock each test can move. Several of them read
 * twice: the first read fills the kept folder, and the second runs offline or with failing fetches
 * and has to live off it.
 */
#include "tables/table_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tables/table_error.h"
#include "tables/table_read_settings.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using testing::TempTree;

// Defined ahead of kHeader and kData because both are built from it, and constants in one file are
// initialised in the order they are written.
const std::string kMd5(32, 'a');
// The level order mixes the text "1" with the number 2 on purpose: both have to come out as texts,
// {"1", "2"}. The data address is relative, so it counts from wherever the header was found.
const std::string kHeader = R"({"name": "Test Table", "symbol": "tt", "data_url": "data/data.json",
 "level_order": ["1", 2], "course": [[{"name": "c", "md5": [")" +
                            kMd5 + R"("]}]]})";
// The first entry carries the hash that the course also lists; the second has none and must still
// be kept as an entry.
const std::string kData = R"([{"level": "1", "title": "タイトル", "md5": ")" + kMd5 +
                          R"("}, {"level": 2, "title": "no hash"}])";

// The message of the TableError `read` throws; empty when it throws none.
template <typename Read>
std::string ErrorOf(Read read) {
    // Only a TableError is turned into text. Any other exception leaves this helper and fails the
    // test that called it.
    try {
        read();
    } catch (const TableError& error) {
        return error.what();
    }
    return {};
}

void ExpectTheTestTable(const DifficultyTable& table, const std::string& source) {
    EXPECT_EQ(table.source, source);
    EXPECT_EQ(table.name, "Test Table");
    EXPECT_EQ(table.symbol, "tt");
    EXPECT_EQ(table.level_order, (std::vector<std::string>{"1", "2"}));
    // ASSERT stops here on a wrong count, before entries[0] and entries[1] are touched. It leaves
    // only this helper, so the calling test goes on.
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0].title, "タイトル");
    EXPECT_EQ(table.entries[0].md5, kMd5);
    EXPECT_TRUE(table.entries[1].HasNoHash());
    ASSERT_EQ(table.courses.size(), 1u);
    EXPECT_EQ(table.courses[0].md5.size(), 1u);
}

TEST(LocalTable, ReadsAPageItsHeaderAndItsDataFromTheirFolders) {
    const TempTree tree;
    // The bmstable meta after other metas, its content with an entity.
    const std::string page = tree.File(
        "site/index.html",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n"
        "<meta name=\"description\" content=\"header.json\">\n"
        "<meta content=\" ../headers/h.json?x=1&amp;y=2 \" name=\"bmstable\"></head></html>");
    // The page in site/ names "../headers/h.json?x=1&y=2" with blanks around it, so the blanks and
    // the query must be gone before the path is opened. The three bytes in front are a UTF-8
    // byte-order mark, which the JSON reading has to pass over.
    tree.File("headers/h.json", "\xEF\xBB\xBF" + kHeader);
    // Lies beside the header, not the page: "data/data.json" is resolved against headers/, not
    // site/.
    tree.File("headers/data/data.json", kData);
    const DifficultyTable table = ReadDifficultyTable(page, {});
    ExpectTheTestTable(table, page);
    EXPECT_FALSE(table.fetched.has_value());
}

TEST(LocalTable, ReadsAHeaderGivenItself) {
    const TempTree tree;
    tree.File("t/data/data.json", "\xEF\xBB\xBF" + kData);
    const std::string header = tree.File("t/header.json", kHeader);
    ExpectTheTestTable(ReadDifficultyTable(header, {}), header);
    // Named otherwise, it is still told by its content.
    const std::string other = tree.File("t/header.txt", "\n  " + kHeader);
    ExpectTheTestTable(ReadDifficultyTable(other, {}), other);
}

TEST(LocalTable, AFaultNamesTheTableTheFileAndTheCause) {
    const TempTree tree;
    // The h.json it names is never written, so the fault lies one step after the page and the
    // message must name that second file.
    const std::string page = tree.File("index.html", "<meta name=bmstable content=h.json>");
    const std::string no_meta = tree.File("plain.html", "<html><body>not a table</body></html>");
    const std::string empty_meta = tree.File("empty.html", "<meta name=bmstable content=' '>");
    const std::string elsewhere =
        tree.File("file.html", "<meta name=bmstable content=file:///etc/passwd>");
    const std::string no_data =
        tree.File("nodata.json", R"({"name": "N", "data_url": "gone.json"})");
    const std::string bad_data =
        tree.File("bad.json", R"({"name": "N", "data_url": "bad-data.json"})");
    // Well-formed JSON with a level of the wrong kind. The message counts entries from 1, so this
    // first one is "entry 1".
    tree.File("bad-data.json", "[{\"level\": []}]");
    const std::string folder = tree.Folder("folder.json");
    const std::string missing = tree.Path("missing.html");
    const std::string h = tree.Path("h.json");
    // Messages run "table", the source, the file or address at fault, then the cause. When the
    // source itself is at fault it is named just once, as for missing.html.
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        {page, "table " + page + ": " + h + ": no such file"},
        {no_meta,
         "table " + no_meta +
             ": neither a table header (JSON) nor a page with a <meta name=\"bmstable\"> tag"},
        {empty_meta, "table " + empty_meta + ": its <meta name=\"bmstable\"> tag names no header"},
        {elsewhere, "table " + elsewhere +
                        ": file:///etc/passwd: not an http or https address, nor a local file"},
        {no_data, "table " + no_data + ": " + tree.Path("gone.json") + ": no such file"},
        {bad_data, "table " + bad_data + ": " + tree.Path("bad-data.json") +
                       ": entry 1, \"level\": an array, not a text or a number"},
        {missing, "table " + missing + ": no such file"},
        {"ftp://example.org/t.json",
         "table ftp://example.org/t.json: not an http or https address, nor a local file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ReadDifficultyTable(c.source, {}); }), c.message);
    }
    // Only a fragment is compared here, unlike the full messages above.
    EXPECT_NE(ErrorOf([&] { ReadDifficultyTable(folder, {}); }).find("cannot be read"),
              std::string::npos);
}

TEST(LocalTable, AFileOverTheLimitIsAnErrorNamingTheLimit) {
    const TempTree tree;
    const std::string header = tree.File("h.json", R"({"name": "N", "data_url": "d.json"})");
    // An empty JSON array padded to 2002 bytes, so its size is the only thing wrong with it. The
    // header stays well under the 1024 bytes set below and is read without complaint.
    tree.File("d.json", "[" + std::string(2000, ' ') + "]");
    TableReadSettings settings;
    settings.limits.most_bytes = 1024;
    EXPECT_EQ(ErrorOf([&] { ReadDifficultyTable(header, {}, settings); }),
              "table " + header + ": " + tree.Path("d.json") + ": larger than the limit of 1 KiB");
}

// Serves what a test sets, counting the fetches.
class FakeFetcher : public TableFetcher {
public:
    std::map<std::string, std::string> files;
    std::string failure;  // every fetch fails with it when set
    int fetches = 0;

    // Counts before it can throw, so failed fetches are included. A set failure wins over files,
    // which lets a test break the network without emptying the map; an address missing from the
    // map gives a 404.
    FetchedFile Fetch(const std::string& address, const FetchLimits&) override {
        ++fetches;
        if (!failure.empty()) {
            throw FetchError(failure);
        }
        const auto found = files.find(address);
        if (found == files.end()) {
            throw FetchError("HTTP status 404");
        }
        return {found->second, address};
    }
};

class KeptCopies : public ::testing::Test {
protected:
    KeptCopies() {
        m_settings.fetcher = &m_fetcher;
        m_settings.kept_folder = testing::ToNative(m_tree.Folder("kept"));
        // Reads m_now at each call, so a test can move the clock after the settings are built.
        m_settings.now = [this] { return m_now; };
        m_fetcher.files["http://example.org/t/"] = "<meta name=bmstable content=header.json>";
        m_fetcher.files["http://example.org/t/header.json"] = kHeader;
        m_fetcher.files["http://example.org/t/data/data.json"] = kData;
    }

    TempTree m_tree;
    FakeFetcher m_fetcher;
    TableReadSettings m_settings;
    std::int64_t m_now = 1766030400;  // 2025-12-18T04:00:00Z
    std::vector<std::string> m_warnings;
    TableReadOptions m_options{false, [this](const std::string& w) { m_warnings.push_back(w); }};
};

TEST_F(KeptCopies, AFetchedTableIsKeptAndReadOfflineWithItsTime) {
    const std::string source = "http://example.org/t/";
    const DifficultyTable fetched = ReadDifficultyTable(source, m_options, m_settings);
    ExpectTheTestTable(fetched, source);
    EXPECT_EQ(fetched.fetched, "2025-12-18T04:00:00Z");
    // One fetch each for the page, the header and the data.
    EXPECT_EQ(m_fetcher.fetches, 3);

    m_now += std::int64_t{3} * 86400;
    m_options.offline = true;
    const DifficultyTable offline = ReadDifficultyTable(source, m_options, m_settings);
    ExpectTheTestTable(offline, source);
    // Still the time of the fetch, though the clock now stands three days later.
    EXPECT_EQ(offline.fetched, "2025-12-18T04:00:00Z");
    EXPECT_EQ(m_fetcher.fetches, 3);  // nothing fetched offline
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(KeptCopies, AFailedFetchFallsBackToTheKeptCopyWithAWarningNamingItsAge) {
    const std::string source = "http://example.org/t/";
    ReadDifficultyTable(source, m_options, m_settings);
    // 5 * 3600 seconds, which the warning has to word as "5 hours ago".
    m_now += std::int64_t{5} * 3600;
    m_fetcher.failure = "name lookup of example.org failed";
    const DifficultyTable table = ReadDifficultyTable(source, m_options, m_settings);
    ExpectTheTestTable(table, source);
    // One warning for the three files that failed alike.
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0],
              "table http://example.org/t/: name lookup of example.org failed; using the copy kept "
              "5 hours ago (2025-12-18T04:00:00Z)");
    EXPECT_EQ(table.fetched, "2025-12-18T04:00:00Z");
}

TEST_F(KeptCopies, WithoutACopyTheErrorNamesTheAddressAndTheCause) {
    m_fetcher.failure = "HTTP status 503";
    EXPECT_EQ(
        ErrorOf([&] { ReadDifficultyTable("https://example.org/x.json", m_options, m_settings); }),
        "table https://example.org/x.json: HTTP status 503");
    // The earlier failure is still set, yet the message does not mention it: offline, the fetcher
    // is not asked.
    m_options.offline = true;
    EXPECT_EQ(ErrorOf([&] { ReadDifficultyTable("http://example.org/t/", m_options, m_settings); }),
              "table http://example.org/t/: no copy kept from an earlier fetch, and nothing is "
              "fetched offline");
    m_fetcher.failure.clear();
    m_options.offline = false;
    // The page and header now succeed and only the data is missing, so the message names the data
    // address after the table's own.
    m_fetcher.files.erase("http://example.org/t/data/data.json");
    EXPECT_EQ(ErrorOf([&] { ReadDifficultyTable("http://example.org/t/", m_options, m_settings); }),
              "table http://example.org/t/: http://example.org/t/data/data.json: HTTP status 404");
}

TEST_F(KeptCopies, AKeptCopyOfAnotherAddressOrCutShortIsNoCopy) {
    const std::string source = "http://example.org/t/header.json";
    ReadDifficultyTable(source, m_options, m_settings);
    // Every kept file cut by a byte: none is a copy any more.
    for (const auto& entry : std::filesystem::directory_iterator(*m_settings.kept_folder)) {
        // One byte less is enough: a shortened copy must count as absent rather than be read as a
        // damaged table.
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) - 1);
    }
    m_options.offline = true;
    EXPECT_NE(
        ErrorOf([&] { ReadDifficultyTable(source, m_options, m_settings); }).find("no copy kept"),
        std::string::npos);
}

TEST_F(KeptCopies, AnAddressNeverReachesALocalFile) {
    // The file exists and holds valid table data, so the error can only come from refusing the
    // address, not from a failed read.
    std::string secret = m_tree.File("secret.json", kData);
    std::replace(secret.begin(), secret.end(), '\\', '/');  // as an address writes it
    m_fetcher.files["http://example.org/evil.json"] =
        R"({"name": "E", "data_url": "file://)" + secret + R"("})";
    EXPECT_EQ(ErrorOf([&] {
                  ReadDifficultyTable("http://example.org/evil.json", m_options, m_settings);
              }),
              "table http://example.org/evil.json: file://" + secret +
                  ": not an http or https address, nor a local file");
}

TEST_F(KeptCopies, ControlCharactersOfATableNeverReachTheTerminal) {
    // The JSON escapes decode to the control characters ESC and BEL. The fake has no such address,
    // so the 404 message has to quote it, with each control character spelled out as visible text
    // such as \x1B.
    m_fetcher.files["http://example.org/e.json"] =
        R"({"name": "E", "data_url": "\u001b]0;x\u0007.json"})";
    EXPECT_EQ(
        ErrorOf([&] { ReadDifficultyTable("http://example.org/e.json", m_options, m_settings); }),
        "table http://example.org/e.json: http://example.org/\\x1B]0;x\\x07.json: HTTP status 404");
}

}  // namespace
}  // namespace korvel
