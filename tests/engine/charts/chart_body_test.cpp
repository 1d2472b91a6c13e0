// What a chart is, read in the header's pass: one small chart per rule of
// notes, long notes, timing and branches, then the headers, the files used,
// and that the header and the digests stay what they are without details.
#include "charts/chart_body.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "charts/chart_reading.h"
#include "text/line_reader.h"

namespace korvel {
namespace {

ChartReading ReadWithDetails(const std::string& chart, TextView name = "chart.bms") {
    MemorySource source(chart);
    ReadingWants wants;
    wants.details = true;
    wants.hashes = true;
    return ReadChartFile(source, wants, name);
}

struct BodyCase {
    const char* name;
    const char* file;
    std::string chart;
    std::optional<KeyMode> keys;
    std::uint32_t notes;
    std::uint32_t long_notes;
    double length;
    ChartBpm bpm;
    bool random;
};

ChartBpm Bpm(double start, double min, double max, double main) {
    ChartBpm bpm;
    bpm.start = start;
    bpm.min = min;
    bpm.max = max;
    bpm.main = main;
    return bpm;
}

// At #BPM 120 a measure of four beats lasts two seconds.
const ChartBpm k120 = Bpm(120, 120, 120, 120);

class ChartBodyCases : public testing::TestWithParam<BodyCase> {};

TEST_P(ChartBodyCases, CountsAndTimesTheChart) {
    const BodyCase& c = GetParam();
    const ChartReading reading = ReadWithDetails(c.chart, c.file);
    ASSERT_TRUE(reading.details);
    const ChartDetails& d = *reading.details;
    EXPECT_EQ(d.keys, c.keys);
    EXPECT_EQ(d.notes, c.notes);
    EXPECT_EQ(d.long_notes, c.long_notes);
    EXPECT_NEAR(d.length, c.length, 1e-9);
    EXPECT_DOUBLE_EQ(d.bpm.start, c.bpm.start);
    EXPECT_DOUBLE_EQ(d.bpm.min, c.bpm.min);
    EXPECT_DOUBLE_EQ(d.bpm.max, c.bpm.max);
    EXPECT_DOUBLE_EQ(d.bpm.main, c.bpm.main);
    EXPECT_EQ(d.random, c.random);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChartBodyCases,
    testing::Values(
        // Lane 8 makes it 7K; the last note is at beat 7.
        BodyCase{"SevenKeys", "a.bme", "#BPM 120\r\n#00111:01010101\r\n#00118:00000001\r\n",
                 KeyMode::k7, 5, 0, 3.5, k120, false},
        BodyCase{"FiveKeysWithScratch", "a.bms", "#BPM 120\n  #00111:01\n#00116:0001\n",
                 KeyMode::k5, 2, 0, 3, k120, false},
        BodyCase{"TenKeys", "a.bms", "#BPM 120\n#00111:01\n#00126:01\n", KeyMode::k10, 2, 0, 2,
                 k120, false},
        BodyCase{"FourteenKeys", "a.bms", "#BPM 120\n#00111:01\n#00229:01\n", KeyMode::k14, 2, 0, 4,
                 k120, false},
        BodyCase{"PmsIsNineKeys", "a.PMS", "#BPM 120\n#00111:01\n#00125:01\n", KeyMode::k9, 2, 0, 2,
                 k120, false},
        // Lines out of order and one measure on two lines: lane 51 pairs
        // (1, 0) with (1, 1/2); its lone object of measure 2 is no note.
        BodyCase{"LongNotesPairPerLaneInTimeOrder", "a.bms",
                 "#BPM 120\n#00251:01\n#00151:0001\n#00151:0100\n#00152:0101\n", KeyMode::k5, 2, 2,
                 3, k120, false},
        // ZZ ends lane 11's note; on lane 12 it has no note to end.
        BodyCase{"LnobjEndsTheLanesPreviousNote", "a.bms",
                 "#BPM 120\n#LNOBJ ZZ\n#00111:01ZZ\n#00112:ZZ01\n", KeyMode::k5, 2, 1, 3, k120,
                 false},
        // 96/192 of a measure at 120 is one second; the note at the stop
        // sounds before it.
        BodyCase{"StopsHoldTime", "a.bms",
                 "#BPM 120\n#STOP01 96\n#00109:01\n#00111:01\n#00211:01\n", KeyMode::k5, 2, 0, 5,
                 k120, false},
        BodyCase{"MeasureLengths", "a.bms", "#BPM 120\n#00102:0.5\n#00111:0001\n#00211:01\n",
                 KeyMode::k5, 2, 0, 3, k120, false},
        // F0 is 240 from measure 1 on: two seconds at 120, three at 240.
        BodyCase{"BpmFromChannel03", "a.bms", "#BPM 120\n#00103:F0\n#00111:01\n#00411:01\n",
                 KeyMode::k5, 2, 0, 5, Bpm(120, 120, 240, 240), false},
        // 40 for measure 1's first half (three seconds), then 240.
        BodyCase{"BpmFromChannel08", "a.bms",
                 "#BPM 120\n#BPM01 40\n#exbpm02 240\n#00108:0102\n#00211:01\n", KeyMode::k5, 1, 0,
                 5.5, Bpm(120, 40, 240, 40), false},
        BodyCase{"RandomCountsTheBranchOfOne", "a.bms",
                 "#BPM 120\n#RANDOM 2\n#IF 1\n#00111:01\n#IF 2\n#00112:01\n#ENDIF\n#ELSE\n"
                 "#00113:01\n#ENDIF\n#IF 2\n#00114:0101\n#ENDIF\n#ENDRANDOM\n",
                 KeyMode::k5, 1, 0, 2, k120, true},
        BodyCase{"SetRandomTakesItsValue", "a.bms",
                 "#BPM 120\n#SETRANDOM 2\n#IF 1\n#00111:01\n#ELSEIF 2\n#00112:0101\n#ENDIF\n",
                 KeyMode::k5, 2, 0, 3, k120, false},
        BodyCase{"MalformedRandomPicksNoBranch", "a.bms",
                 "#BPM 120\n#RANDOM x\n#IF 0\n#00111:01\n#ENDIF\n#IF 1\n#00112:01\n#ENDIF\n"
                 "#ENDRANDOM\n#00213:01\n",
                 KeyMode::k5, 1, 0, 4, k120, true},
        // Mines and invisible objects are no notes and no sounds.
        BodyCase{"MinesAndInvisibleAreNoNotes", "a.bms",
                 "#BPM 120\n#00111:01\n#002D1:01\n#00231:01\n#002E9:01\n", KeyMode::k5, 1, 0, 2,
                 k120, false},
        BodyCase{"BackgroundSoundsMakeTheLength", "a.bms", "#BPM 120\n#00111:01\n#00301:01\n",
                 KeyMode::k5, 1, 0, 6, k120, false},
        BodyCase{"NoNotes", "a.bms", "#BPM 120\n#00101:01\n", std::nullopt, 0, 0, 2, k120, false},
        // A later line's object at the same place replaces the earlier one.
        BodyCase{"ObjectsAtOnePlaceReplaced", "a.bms", "#BPM 120\n#00111:01\n#00111:0202\n",
                 KeyMode::k5, 2, 0, 3, k120, false},
        // Lane 11 of measure 1 on three lines: 2/4 meets 1/2 and 0 meets 0,
        // so two notes stay; lane 12 on two lines meets nothing (two notes),
        // and measure 2's lanes, each on one line, are two more.
        BodyCase{"ReplacedOnlyWhereOneMeasuresLaneMeets", "a.bms",
                 "#BPM 120\n#00111:0101\n#00111:00000200\n#00112:01\n#00212:0001\n"
                 "#00211:01\n#00112:00000001\n#00111:01000000\n",
                 KeyMode::k5, 6, 0, 5, k120, false},
        // None of these counts: not wholly numbers, not above 0, or a channel
        // line holding something besides ids.
        BodyCase{"MalformedNumbersAreAbsent", "a.bms",
                 "#BPM x120\n#BPM01 12a\n#BPM02 -5\n#STOP01 -4\n#STOP02 1e\n#00102:abc\n"
                 "#00108:0102\n#00109:0102\n#00111:01\n#00211:0!01\n#00103:0G\n",
                 KeyMode::k5, 1, 0, 4 * 60.0 / 130, Bpm(130, 130, 130, 130), false}),
    [](const testing::TestParamInfo<BodyCase>& param) { return std::string(param.param.name); });

TEST(ChartBody, ReadsTheHeadersLaterWinning) {
    const ChartReading reading = ReadWithDetails(
        "#SUBTITLE first\n#subtitle \x82\xA0 second  \n#DIFFICULTY 4\n#DIFFICULTY 9\n"
        "#TOTAL 312.5\n#RANK 2\n#DEFEXRANK 100\n#LNTYPE 1\n#LNOBJ zz\n#PREVIEW pre.ogg\n"
        "#RANK x\n#TOTAL\n");
    const ChartDetails& d = *reading.details;
    EXPECT_EQ(d.subtitle, "\x82\xA0 second");
    EXPECT_EQ(d.difficulty, 4);
    EXPECT_EQ(d.total, 312.5);
    EXPECT_EQ(d.rank, 2);
    EXPECT_EQ(d.defexrank, 100);
    EXPECT_EQ(d.lntype, 1);
    EXPECT_EQ(d.lnobj, "zz");
    EXPECT_EQ(d.preview, "pre.ogg");
    EXPECT_TRUE(d.stagefile.empty());

    const ChartReading none = ReadWithDetails("#00111:01\n");
    EXPECT_FALSE(none.details->difficulty || none.details->total || none.details->rank);
}

// The encoding is known only at the end: a UTF-8 chart's texts become CP932
// text then, as its header's values do.
TEST(ChartBody, TextsOfAUtf8ChartBecomeCp932) {
    const ChartReading reading = ReadWithDetails(
        "#TITLE \xE3\x81\x82\n#SUBTITLE \xE3\x81\x84\n#WAV01 \xE9\x9F\xB3.wav\n#00101:01\n");
    ASSERT_EQ(reading.header.encoding, ChartHeader::Encoding::kUtf8);
    EXPECT_EQ(reading.details->subtitle, "\x82\xA2");
    EXPECT_EQ(reading.used_files, std::vector<Text>{"\x89\xB9.wav"});
}

TEST(ChartBody, UsedFilesAreTheReferencedOnesEachOnce) {
    const ChartReading reading = ReadWithDetails(
        "#WAV01 a.wav\n#WAV02 b.wav\n#WAV03 unused.wav\n#WAV04 d.wav\n#BMP01 bg.bmp\n"
        "#BMP02 unused.bmp\n#STAGEFILE s.png\n#BANNER b.png\n#BACKBMP bg.bmp\n"
        "#00101:01\n#00111:0200\n#00104:01\n#00131:04\n#002D1:02\n"
        "#RANDOM 2\n#IF 2\n#00111:03\n#00106:02\n#ENDIF\n#WAV01 a2.wav\n");
    const std::vector<Text> expected = {"a2.wav", "b.png", "b.wav", "bg.bmp", "d.wav", "s.png"};
    EXPECT_EQ(reading.used_files, expected);
}

// Details come from the same pass: the header and the digests are the same
// with them as without, through a note line longer than the reader holds.
TEST(ChartBody, HeaderAndDigestsAreTheSameWithDetails) {
    std::string chart = "#TITLE t\r\n#BPM 120\r\n#00111:";
    for (int i = 0; i < 40000; ++i) {
        chart += "01";
    }
    chart += "\r\n#ARTIST a\r\n#00211:01\r\n\x1A#00311:01\r\n";
    MemorySource plain_source(chart);
    const ChartReading plain = ReadChartFile(plain_source, true);
    const ChartReading with = ReadWithDetails(chart);
    EXPECT_EQ(with.header.values, plain.header.values);
    EXPECT_EQ(with.hashes->md5, plain.hashes->md5);
    EXPECT_FALSE(plain.details);
    // The long line comes cut at 64 KiB: the 32764 objects of its first
    // 65536 bytes count.
    EXPECT_EQ(with.details->notes, 32764u + 1u);
    EXPECT_NEAR(with.details->length, 4, 1e-9);
}

// A chart of more objects than a reader keeps counts the first ones only.
TEST(ChartBody, ObjectsPastTheCapAreNotKept) {
    std::string chart;
    const std::string line_data(2000, '1');  // 1000 notes of id "11"
    for (int measure = 0; measure * 1000 < static_cast<int>(kMostObjects) + 5000; ++measure) {
        chart += "#" + std::to_string(100 + measure) + "11:" + line_data + "\n";
    }
    const ChartReading reading = ReadWithDetails(chart);
    EXPECT_EQ(reading.details->notes, kMostObjects);
}

// A reader serves chart after chart: nothing of one is left in the next.
TEST(ChartBody, NothingCarriesOverToTheNextChart) {
    ChartBodyReader body;
    ChartDetails details;
    std::vector<Text> used;
    for (const TextView line : {"#BPM 200", "#WAV01 a.wav", "#LNOBJ 01", "#00111:0201", "#IF 1",
                                "#00102:2", "#STOP01 9"}) {
        body.Feed(line);
    }
    body.Finish(ChartHeader::Encoding::kShiftJis, false, details, used);
    body.Start();
    body.Feed("#00111:01");
    body.Feed("#00211:01");
    body.Finish(ChartHeader::Encoding::kShiftJis, false, details, used);
    EXPECT_EQ(details.notes, 2u);
    EXPECT_DOUBLE_EQ(details.bpm.start, 130);
    EXPECT_NEAR(details.length, 8 * 60.0 / 130, 1e-9);
    EXPECT_TRUE(used.empty());
    EXPECT_TRUE(details.lnobj.empty());
}

}  // namespace
}  // namespace korvel
