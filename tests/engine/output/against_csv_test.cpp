// The comparison as CSV: the whole file byte for byte, copies in one cell,
// formulas defused.
#include "output/against_csv.h"

#include <gtest/gtest.h>

#include <string>

#include "compared_collection.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// The tables go in first, Compare() matches them against the collection, and only then does
// Report() have something to write. Rows follow the order of the tables and, within one, of its
// entries.
TEST(AgainstCsvTest, OneLinePerEntryByteForByte) {
    ComparedCollection compared;
    DifficultyTable first;
    first.name = "Starlight";
    // Two treatments meet in this title: =HYPERLINK("x") gets an apostrophe in front because of
    // its first character, then its quotes are doubled and the cell is quoted.
    first.entries = {Entry("sr1", "=HYPERLINK(\"x\")", '1'), Entry("sr2", "Gone, \"far\"", '8')};
    first.entries[1].url = "http://a.example/x.zip";
    first.entries[1].url_diff = "-diff";
    DifficultyTable second;
    second.name = "Other";
    second.entries = {Entry("1", "two", '\0', '\0')};
    second.entries[0].sha256 = HexDigest<32>(std::string(32, '2') + std::string(32, 'f'));
    // Not the digests of chart 2 (those interleave): not owned.
    compared.tables = {first, second};
    compared.Compare();
    const std::string md5_1(32, '1');
    const std::string md5_8(32, '8');
    // Records end in CRLF, while the two copies' paths are parted by a bare LF inside one quoted
    // cell. A digest or address the entry lacks is an empty cell, so the number of columns holds.
    EXPECT_EQ(WriteAgainstCsv(compared.Report()),
              "\xEF\xBB\xBF"
              "table,level,title,artist,owned,path,md5,sha256,url,url_diff\r\n"
              "Starlight,sr1,\"'=HYPERLINK(\"\"x\"\")\",Artist,1,\"Pack/one.bms\nCopy/one.bms\"," +
                  md5_1 +
                  ",,,\r\n"
                  "Starlight,sr2,\"Gone, \"\"far\"\"\",Artist,0,," +
                  md5_8 +
                  ",,http://a.example/x.zip,'-diff\r\n"
                  "Other,1,two,Artist,0,,," +
                  std::string(32, '2') + std::string(32, 'f') + ",,\r\n");
}

}  // namespace
}  // namespace korvel
