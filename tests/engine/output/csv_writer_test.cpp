// The CSV writer over rows in memory: the whole file byte for byte, hostile
// values kept in one cell each and never a formula, the digest columns.
#include "output/csv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_rows.h"

namespace korvel {
namespace {

using namespace korvel::testing;

constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kHeaderLine =
    "juke,path,genre,title,level,artist,clear,missing,encoding,path_bytes\r\n";

// The layout of a list with the md5 and sha256 columns.
ListLayout WithDigests() {
    ListLayout layout;
    layout.hashes = true;
    return layout;
}

TEST(CsvWriterTest, TwoRowsByteForByte) {
    RowValues lacking;
    lacking.genre = kLacks;
    lacking.artist = kLacks;
    lacking.title = Text("夜桜");  // a UTF-8 chart's value is held in UTF-8
    const std::vector<ChartRow> rows = {
        MakeRow("TOP DIRECTORY", "/c/Top/a.bms", {}, ChartHeader::Encoding::kShiftJis,
                ClearMark::kCleared),
        MakeRow("\x83\x57\x83\x85\x81\x5B\x83\x4E", "/c/\x83\x57\x83\x85\x81\x5B\x83\x4E/S/b.bms",
                lacking, ChartHeader::Encoding::kUtf8, ClearMark::kNotCleared),  // ジューク
    };
    EXPECT_EQ(WriteCsv(rows, ListLayout{}),
              std::string(kBom) + kHeaderLine +
                  "TOP DIRECTORY,/c/Top/a.bms,G,T,1,A,○,,Shift_JIS,\r\n"
                  "ジューク,/c/ジューク/S/b.bms,,夜桜,1,,×,#GENRE #ARTIST,UTF-8,\r\n");
    // No clear list, the all-subfolders layout: empty cells.
    EXPECT_EQ(WriteCsv({MakeRow("", "/c/x.bms")}, ListLayout{}),
              std::string(kBom) + kHeaderLine + ",/c/x.bms,G,T,1,A,,,Shift_JIS,\r\n");
}

TEST(CsvWriterTest, HostileValuesStayOneCellAndNoFormula) {
    const struct {
        const char* name;
        std::string value;  // a Shift_JIS chart's title, as read
        std::string cell;   // what the CSV holds for it
    } cases[] = {
        {"quotes and commas", "He said \"hi\", then", "\"He said \"\"hi\"\", then\""},
        {"CR inside", "a\rb", "\"a\rb\""},
        {"NUL inside", std::string("x\0y", 3), std::string("x\0y", 3)},
        {"a reference the author typed", "&#9829;", "&#9829;"},
        {"formula", "=1+2", "'=1+2"},
        {"formula with a comma", "=SUM(1,2)", "\"'=SUM(1,2)\""},
        {"plus", "+81 3", "'+81 3"},
        {"minus", "-1", "'-1"},
        {"at", "@A1", "'@A1"},
        {"tab", "\tx", "'\tx"},
        {"CR first", "\rx", "\"'\rx\""},
        {"a minus later is plain", "a-1", "a-1"},
        {"markup", "</script><script>alert(1)</script>", "</script><script>alert(1)</script>"},
        {"bytes that are no character", "\x85\x40!", "\xEF\xBF\xBD!"},
        {"a lone lead byte at the end", "abc\x81", "abc\xEF\xBF\xBD"},
        {"a lead byte before a quote", "\x81\"", "\"\xEF\xBF\xBD\"\"\""},
        {"a lead byte before a comma", "\x81,", "\"\xEF\xBF\xBD,\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowValues values;
        values.title = c.value;
        const std::string csv = WriteCsv({MakeRow("J", "/p.bms", values)}, ListLayout{});
        EXPECT_EQ(csv, std::string(kBom) + kHeaderLine + "J,/p.bms,G," + c.cell +
                           ",1,A,,,Shift_JIS,\r\n");
    }
}

// Names are the native ones, whatever their texts: the twin folders
// «x&#9829;» and «x♥» have one text. A UTF-8 chart's values are as held: a
// reference in them is what its author typed.
TEST(CsvWriterTest, NamesAsOnDiskAndValuesAsHeld) {
    RowValues values;
    values.title = Text("&#9829;가");
    const Text literal_path = OnThisSystem("/c/x&#9829;/S/=a.bms");
    ChartRow literal = MakeRow("x&#9829;", literal_path, values, ChartHeader::Encoding::kUtf8);
    literal.entry.native = NativeOfUtf8(literal_path);
    const ChartRow twin = MakeRow("x&#9829;", OnThisSystem("/c/x&#9829;/S/b.bms"));
    EXPECT_EQ(WriteCsv({literal, twin}, ListLayout{}),
              std::string(kBom) + kHeaderLine + "x&#9829;," + literal_path +
                  ",G,&#9829;가,1,A,,,UTF-8,\r\n"
                  "x♥," +
                  OnThisSystem("/c/x♥/S/b.bms") + ",G,T,1,A,,,Shift_JIS,\r\n");
}

#ifndef _WIN32
// A name that is no UTF-8 is shown read as the finder reads it, and its
// bytes follow in the last column.
TEST(CsvWriterTest, NameThatIsNoUtf8CarriesItsBytes) {
    ChartRow row = MakeRow("\x96\xE9", "/c/\x96\xE9/S,1/a b.bms");
    row.entry.native = "/c/\x96\xE9/S,1/a b.bms";
    EXPECT_EQ(WriteCsv({row}, ListLayout{}),
              std::string(kBom) + kHeaderLine +
                  "夜,\"/c/夜/S,1/a b.bms\",G,T,1,A,,,Shift_JIS,/c/%96%E9/S%2C1/a%20b.bms\r\n");
}
#endif

TEST(CsvWriterTest, DigestColumns) {
    const std::vector<ChartRow> rows = {WithHashes(MakeRow("J", "/a.bms"), 1),
                                        MakeRow("J", "/b.bms")};
    EXPECT_EQ(WriteCsv(rows, WithDigests()),
              std::string(kBom) +
                  "juke,path,genre,title,level,artist,clear,missing,encoding,md5,sha256,"
                  "path_bytes\r\n"
                  "J,/a.bms,G,T,1,A,,,Shift_JIS," +
                  rows[0].hashes->md5.str() + "," + rows[0].hashes->sha256.str() +
                  ",\r\n"
                  "J,/b.bms,G,T,1,A,,,Shift_JIS,,,\r\n");
}

TEST(CsvWriterTest, EmptyList) {
    EXPECT_EQ(WriteCsv({}, ListLayout{}), std::string(kBom) + kHeaderLine);
}

}  // namespace
}  // namespace korvel
