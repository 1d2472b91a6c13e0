/*
 * Checks the Shift_JIS text functions for searching, slicing, trimming, case folding, prefix
 * comparison and number conversion. The recurring hazard is a two-byte character whose second byte
 * equals an ASCII character, so a plain byte-wise search or fold would hit the middle of a
 * character. Most tests walk a table of inputs and expected results and stream the input text into
 * the failure message to show which row broke. Non-ASCII input is written as byte escapes, which
 * keeps the bytes independent of the encoding of this source.
 */
#include "text/sjis_text.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(SjisFind, CountsOnlyCharacterStarts) {
    struct Case {
        TextView text;
        char c;
        Pos first;
        Pos last;
    };
    // In the first row bytes 0 to 5 are three two-byte characters; byte 1 is 5C, the code of a
    // backslash, yet the first match is the real one at 6. The literal "\x81" "a" is split because
    // a hex escape takes every hex digit after it, including 'a'.
    const Case cases[] = {
        {"\x83\x5C\x83\x74\x83\x67\\songs", '\\', 6, 6},  // ソフト\songs
        {"a\\b\\c", '\\', 1, 3},
        {"\x95\x5C", '\\', kNotFound, kNotFound},  // 表
        {"abc", 'x', kNotFound, kNotFound},
        {"", 'a', kNotFound, kNotFound},
        {"a\x81", '\x81', 1, 1},  // a lead byte at the end is a one-byte character
        {"\x81"
         "a",
         'a', kNotFound, kNotFound},  // 'a' is the second byte here
        {"x.y.bms", '.', 1, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindChar(c.text, c.c), c.first) << c.text;
        EXPECT_EQ(FindLastChar(c.text, c.c), c.last) << c.text;
    }
}

TEST(SjisFind, TextOnlyAtCharacterStarts) {
    struct Case {
        TextView text;
        TextView needle;
        Pos expected;
    };
    // In the second row 82 47 fills bytes 0 and 1 and "ET_JUKE" bytes 2 to 8, so the first valid
    // hit is at 9. An empty needle matches at 0.
    const Case cases[] = {
        {"TOP DIRECTORYGET_JUKE/a.bms", "GET_JUKE", 13},
        {"\x82GET_JUKE"
         "GET_JUKE/",
         "GET_JUKE", 9},  // the first hit starts inside 82 47
        {"\x82GET_JUKE", "GET_JUKE", kNotFound},
        {"abc", "", 0},
        {"ab", "abc", kNotFound},
        {"\x81\x81\x81", "\x81\x81", 0},
        {"a\x81\x81\x81", "\x81\x81", 1},
        {"\x81\x40\x81\x40", "\x40\x81", kNotFound},  // straddles two full-width blanks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle), c.expected) << c.text << " / " << c.needle;
    }
}

TEST(SjisSlice, ClampsCountsAndPositions) {
    // Without a count the slice runs to the end; a start past the end gives an empty text, and a
    // negative one counts as 0.
    EXPECT_EQ(Mid("abc", 1), "bc");
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(Mid("abc", -3), "abc");
}

TEST(SjisTrim, WhitespaceIsOneByteOnly) {
    struct Case {
        TextView text;
        TextView left;
        TextView right;
    };
    const Case cases[] = {
        {"\x81\x40#TITLE x", "\x81\x40#TITLE x", "\x81\x40#TITLE x"},  // full-width blank kept
        {"#TITLE x \t\r", "#TITLE x \t\r", "#TITLE x"},
        {" \t\v\f\r\n#A", "#A", " \t\v\f\r\n#A"},
        {"   ", "", ""},
        {"", "", ""},
        // 81 20: a lead byte swallows the blank after it, so nothing is trimmed.
        {"A\x81 ", "A\x81 ", "A\x81 "},
        {"A\x81  ", "A\x81  ", "A\x81 "},
        {"x \x81", "x \x81", "x \x81"},  // a lead byte at the end is no whitespace
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimLeft(c.text), c.left) << c.text;
        // Trimming backwards needs the character boundaries: in 41 81 20 20 the first 20 belongs
        // to 81, so just the last byte goes.
        EXPECT_EQ(TrimRight(c.text), c.right) << c.text;
    }
}

TEST(SjisCase, FoldsAsciiAndFullWidthLatinOnly) {
    struct Case {
        TextView text;
        TextView upper;
        TextView lower;
    };
    // Full-width letters lie 0x21 apart (82 60 and 82 81), not 0x20 as in ASCII.
    const Case cases[] = {
        // «#title ａｂｃ» -> «#TITLE ＡＢＣ»
        {"#title \x82\x81\x82\x82\x82\x83", "#TITLE \x82\x60\x82\x61\x82\x62",
         "#title \x82\x81\x82\x82\x82\x83"},
        {"AzZa", "AZZA", "azza"},
        {"\x82\x79\x82\x9A", "\x82\x79\x82\x79", "\x82\x9A\x82\x9A"},  // Ｚｚ
        {"\x83\x61", "\x83\x61", "\x83\x61"},  // ダ: its second byte is 'a'
        {"\x82\x4F", "\x82\x4F", "\x82\x4F"},  // ０ is no letter
        {"\x83\x9F\x83\xBF", "\x83\x9F\x83\xBF", "\x83\x9F\x83\xBF"},  // Greek stays
        {"a\x82", "A\x82", "a\x82"},                                   // lead byte at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUpper(c.text), c.upper) << c.text;
        EXPECT_EQ(ToLower(c.text), c.lower) << c.text;
    }
}

TEST(SjisCompare, Prefixes) {
    // The third argument limits the bytes compared; "TOP DIRECTORY" has exactly 13.
    EXPECT_TRUE(StartsWith("TOP DIRECTORYGET_JUKE", "TOP DIRECTORY", 13));
    EXPECT_FALSE(StartsWith("TOP DIRECTOR", "TOP DIRECTORY", 13));
    EXPECT_TRUE(StartsWith("ab", "ab", 13));  // both end at the same place
    EXPECT_FALSE(StartsWith("ab", "abc", 13));
    EXPECT_TRUE(StartsWith("abX", "abY", 2));
}

TEST(SjisNumbers, ParseAndFormat) {
    struct Case {
        TextView text;
        std::int32_t value;
    };
    // Parsing skips leading whitespace, takes at most one sign, stops at the first non-digit and
    // clamps to the 32-bit range. The minimum is written as a subtraction because 2147483648 does
    // not fit a 32-bit int.
    const Case cases[] = {
        {" 7", 7},
        {"+3", 3},
        {"-2", -2},
        {"12abc", 12},
        {"abc", 0},
        {"\x82\x54", 0},  // ５ (full-width)
        {"", 0},
        {"-", 0},
        {"+-1", 0},
        {"\t\r\n 10", 10},
        {"0012", 12},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
    }
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(1234), "1234");
    EXPECT_EQ(FormatInt(-56), "-56");
}

}  // namespace
}  // namespace korvel
