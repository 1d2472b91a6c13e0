// The header reader: which chart lines set genre, title, play level and
// artist, and what the values become.
#include "chart_record.h"

#include <gtest/gtest.h>

#include <string>

#include "file_error.h"
#include "temp_tree.h"

namespace korvel {
namespace {

// The value a field holds when the chart does not set it. Its angle brackets stay as they are,
// whereas those in a chart's own values become &lt; and &gt;.
const Text kNotFound = "<font color=blue>NOT FOUND</font>";

struct HeaderCase {
    const char* name;
    std::string chart;  // the file's bytes
    // In the order genre, title, level, artist, whatever the order of the lines in the chart. A
    // field given as kNotFound also adds one to the expected error count.
    Text genre, title, level, artist;
};

TEST(ChartRecordTest, ReadsHeaderFields) {
    // A value starts after the first ASCII blank that follows the key, whatever stands between
    // them: "#TITLEFOO bar" gives "bar". In the full-width blank case the first such blank is the
    // one between A and B, so the genre is just "B".
    const HeaderCase cases[] = {
        {"keys in any letter case, values trimmed and kept as written",
         "  #title   My Song  \r\n#Genre j-pop\r\n\t#playlevel 3\r\n#aRtIsT dj x\r\n", "j-pop",
         "My Song", "3", "dj x"},
        {"a key only has to begin the line",
         "#TITLEFOO bar\r\n#PLAYLEVELX 5\r\n#GENRES g\r\n#ARTISTS a\r\n", "g", "bar", "5", "a"},
        {"tab and full-width blank do not separate",
         "#TITLE\tSong\r\n#ARTIST\x81\x40\x8B\xC8\r\n"  // #ARTIST　曲
         "#GENRE\x81\x40"
         "A B\r\n",  // #GENRE　A B
         "B", kNotFound, kNotFound, kNotFound},
        {"key alone or followed only by blanks sets nothing",
         "#TITLE\r\n#ARTIST    \r\n#GENRE \t \r\n#PLAYLEVEL\n", kNotFound, kNotFound, kNotFound,
         kNotFound},
        {"the last line with a blank wins",
         "#TITLE first\r\n#TITLE second\r\n#TITLE\r\n#TITLE   \r\n#TITLE\tthird\r\n"
         "#PLAYLEVEL 1\r\n#PLAYLEVEL 2\r\n",
         kNotFound, "second", "2", kNotFound},
        {"#SUBTITLE and #SUBARTIST are other keys", "#SUBTITLE x\r\n#SUBARTIST y\r\n#title t\r\n",
         kNotFound, "t", kNotFound, kNotFound},
        {"< and > escaped, & kept",
         "#GENRE <J-POP>\r\n#ARTIST A&B\r\n#TITLE a<b>c<<d>>&lt;\r\n#PLAYLEVEL <3\r\n",
         "&lt;J-POP&gt;", "a&lt;b&gt;c&lt;&lt;d&gt;&gt;&lt;", "&lt;3", "A&B"},
        {"no header at all", "#BPM 130\r\n#00111:01\r\n\r\n", kNotFound, kNotFound, kNotFound,
         kNotFound},
        {"lead byte and blank at the end form one character",
         "#TITLE abc\x81 \r\n"  // the blank is the second byte of a two-byte character
         "#ARTIST\x82 x\r\n",   // ... and so cannot separate the key
         kNotFound, "abc\x81 ", kNotFound, kNotFound},
        {"Shift_JIS values with 0x5C second bytes",
         "#GENRE \x83\x5C\x83\x74\x83\x67\r\n"  // ソフト
         "#TITLE \x95\x5C \x83\x5C\r\n",        // 表 ソ
         "\x83\x5C\x83\x74\x83\x67", "\x95\x5C \x83\x5C", kNotFound, kNotFound},
        {"lines inside random blocks are read like any other",
         "#RANDOM 2\r\n#IF 1\r\n#TITLE one\r\n#ENDIF\r\n#IF 2\r\n#TITLE two\r\n#ENDIF\r\n",
         kNotFound, "two", kNotFound, kNotFound},
        {"full-width blank before the key is no whitespace",
         "\x81\x40#TITLE x\r\n#ARTIST y\r\n",  // 　#TITLE x
         kNotFound, kNotFound, kNotFound, "y"},
    };

    // One record reads every chart in turn, so a value left over from the case before would show
    // up where kNotFound is expected.
    CChartRecord record;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree;
        const Text path = tree.File("song/chart.bms", c.chart);
        // The count runs on from case to case, so only its growth during this read can be
        // compared.
        const std::int32_t errors_before = record.GetErrorCount();

        // The entry is a bare path without a marker, so the juke that comes back is empty.
        EXPECT_EQ(record.ReadChart(path), "");
        EXPECT_EQ(record.GetValue(CChartRecord::kPath), path);
        EXPECT_EQ(record.GetValue(CChartRecord::kGenre), c.genre);
        EXPECT_EQ(record.GetValue(CChartRecord::kTitle), c.title);
        EXPECT_EQ(record.GetValue(CChartRecord::kPlayLevel), c.level);
        EXPECT_EQ(record.GetValue(CChartRecord::kArtist), c.artist);

        // Missing fields are summed over every chart the record reads.
        int missing = 0;
        for (const Text* value : {&c.genre, &c.title, &c.level, &c.artist}) {
            missing += *value == kNotFound ? 1 : 0;
        }
        // A chart with no header lines adds 4, and one that sets all four fields adds 0.
        EXPECT_EQ(record.GetErrorCount() - errors_before, missing);
    }
}

TEST(ChartRecordTest, SplitsTheJukeOffTheEntry) {
    testing::TempTree tree;
    const Text path = tree.File("Jk/Song/a.bms", "#TITLE t\r\n");
    CChartRecord record;

    // ReadChart returns the juke and stores just the path, so kPath must not contain the marker or
    // what stands before it.
    EXPECT_EQ(record.ReadChart("JkGET_JUKE" + path), "Jk");
    EXPECT_EQ(record.GetValue(CChartRecord::kPath), path);
    EXPECT_EQ(record.GetValue(CChartRecord::kTitle), "t");

    // TOP DIRECTORY comes back like any other juke name; reading the chart gives it no special
    // treatment.
    EXPECT_EQ(record.ReadChart("TOP DIRECTORYGET_JUKE" + path), "TOP DIRECTORY");
    EXPECT_EQ(record.GetValue(CChartRecord::kPath), path);
}

TEST(ChartRecordTest, UnopenableChartRaisesAndKeepsTheFields) {
    testing::TempTree tree;
    const Text good = tree.File("good.bms", "#TITLE kept\r\n#GENRE g\r\n");
    CChartRecord record;
    record.ReadChart(good);
    // Taken after the good chart, whose missing play level and artist have already been counted.
    const std::int32_t errors = record.GetErrorCount();

    const Text missing = tree.Path("missing.bms");
    try {
        record.ReadChart("JkGET_JUKE" + missing);
        // Reached only if ReadChart returns normally, as a thrown error skips it.
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        // The error names the path alone, without the juke and marker that were passed in.
        EXPECT_EQ(error.path(), missing);
    }
    // All the fields still belong to the last chart that was read, so a failed open must come
    // before any field is replaced. The path is checked too, since storing it early would pair the
    // new path with the old title.
    EXPECT_EQ(record.GetValue(CChartRecord::kPath), good);
    EXPECT_EQ(record.GetValue(CChartRecord::kTitle), "kept");
    // A chart that cannot be opened adds no missing fields to the count; the caller learns of it
    // through the exception alone.
    EXPECT_EQ(record.GetErrorCount(), errors);
}

}  // namespace
}  // namespace korvel
