// The list window's short forms of a row's details, at their edges: the
// roundings, a BPM that changes by less than is shown, and names read back.
#include "output/row_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace korvel {
namespace {

TEST(RowCellsTest, LengthsAreMinutesAndWholeSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {9.5, "0:09"},
        {59.999, "0:59"},
        {59.9996, "1:00"},  // the outputs' millisecond first: what the CSV says is 60
        {65.4, "1:05"},
        {600, "10:00"},
        {3725.2, "62:05"},
        {-3, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LengthText(c.seconds), c.text) << c.seconds;
    }
}

TEST(RowCellsTest, NumbersAndBpmRanges) {
    EXPECT_EQ(NumberText(150), "150");
    EXPECT_EQ(NumberText(155.5), "155.5");
    EXPECT_EQ(NumberText(133.333333), "133.33");
    EXPECT_EQ(NumberText(-0.001), "0");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), "");
    // Every digit of the largest, none taken for a trailing zero.
    EXPECT_EQ(NumberText(std::numeric_limits<double>::max()).size(), 309u);
    EXPECT_EQ(BpmText(ChartBpm{150, 150, 150, 150}), "150");
    EXPECT_EQ(BpmText(ChartBpm{150, 75, 300.5, 150}), "75-300.5");
    // A range that rounds to one number is shown as that number.
    EXPECT_EQ(BpmText(ChartBpm{150, 150, 150.001, 150}), "150");
}

TEST(RowCellsTest, MissingFilesAreCountedThenNamed) {
    EXPECT_EQ(MissingFilesText(ChartHeader::Encoding::kShiftJis, {}), "");
    EXPECT_EQ(MissingFilesText(ChartHeader::Encoding::kShiftJis, {"a.wav"}), "1: a.wav");
    // A Shift_JIS chart's name as its bytes; a UTF-8 chart's reference as
    // the character it stands for.
    EXPECT_EQ(MissingFilesText(ChartHeader::Encoding::kShiftJis, {"\x83\x5C.wav", "&#54620;.ogg"}),
              "2: \xE3\x82\xBD.wav | &#54620;.ogg");
    EXPECT_EQ(MissingFilesText(ChartHeader::Encoding::kUtf8, {"&#54620;.ogg"}),
              "1: \xED\x95\x9C.ogg");
    EXPECT_EQ(KeyModeName(KeyMode::k10), std::string("10K"));
}

}  // namespace
}  // namespace korvel
