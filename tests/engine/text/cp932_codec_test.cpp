#include "text/cp932_codec.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(Cp932FromUtf8, RoundTripCharactersBecomeBytesOthersReferences) {
    struct Case {
        std::string_view utf8;
        TextView text;
    };
    const Case cases[] = {
        {"abc\\~", "abc\\~"},
        {"ソフト", "\x83\x5C\x83\x74\x83\x67"},
        {"ｴﾗｰ", "\xB4\xD7\xB0"},  // half-width katakana: one byte each
        {"解析エラー　　：　",
         "\x89\xF0\x90\xCD\x83\x47\x83\x89\x81\x5B\x81\x40\x81\x40\x81\x46\x81\x40"},
        {"★☆○×", "\x81\x9A\x81\x99\x81\x9B\x81\x7E"},
        {"가", "&#44032;"},  // Hangul has no CP932 form
        {"각", "&#44033;"},  // EA B0 81: last byte in 81-9F
        {"〜", "&#12316;"},  // CP932 maps it one way only
        {"ā", "&#257;"},
        {"😀", "&#128512;"},
        {"&#44032;", "&#44032;"},  // ASCII stays ASCII
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp932::FromUtf8(c.utf8), Text(c.text)) << c.utf8;
    }
}

TEST(Cp932FromUtf8, RejectsMalformedUtf8) {
    const std::string_view bad[] = {
        "\x83\x5C",          // Shift_JIS bytes
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // surrogate
        "\xE3\x81",          // cut off
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
    };
    for (const auto name : bad) {
        EXPECT_EQ(cp932::FromUtf8(name), std::nullopt);
    }
}

// A name that is not UTF-8: its own bytes where they are valid Shift_JIS,
// else Korean, else Chinese, else the reading with the fewest stray bytes.
TEST(Cp932FromNativeName, ReadsLegacyNamesInTheirEncoding) {
    struct Case {
        const char* name;
        std::string_view bytes;
        TextView text;
    };
    const Case cases[] = {
        {"UTF-8", "\xE3\x82\xBD.bms", "\x83\x5C.bms"},                    // ソ.bms
        {"Shift_JIS kept as it is", "\x83\x5C.bms", "\x83\x5C.bms"},      // ソ.bms
        {"Shift_JIS that is also UTF-8 is UTF-8", "\xC3\xBD", "&#253;"},  // ﾃｽ, ý
        {"half-width katakana that are also CP949 stay Shift_JIS", "\xB0\xA1.bms",
         "\xB0\xA1.bms"},  // ｰ｡, 가 in CP949
        {"NEC-selected IBM kanji is Shift_JIS", "\xED\x40", "\xED\x40"},
        // 사랑 (BB E7 B6 FB): E7 B6 is a kanji, FB and "." no character.
        {"CP949", "\xBB\xE7\xB6\xFB.bms", "&#49324;&#46993;.bms"},
        {"CP949 Hanja that CP932 has", "\xF0\xBD\xFC\xA3", "\x92\x9C\x89\xD4"},  // 凋花
        // 這個 in GBK (DF 40 82 80): 82 80 is no Shift_JIS character, 40 no
        // second byte in CP949.
        {"GBK", "\xDF\x40\x82\x80", "\x94\x87\x8C\xC2"},
        {"GBK that CP932 lacks", "\xD5\x66\xD4\x92", "&#35498;\x98\x62"},  // 說話
        {"a lone lead byte", "\x83.bms", "&#65533;.bms"},
        {"a byte no encoding has",
         "a\xFF"
         "b",
         "a&#65533;b"},
        // ソ FF ソ: one stray byte as Shift_JIS or GBK, three as CP949.
        {"stray bytes in the reading that has fewest, Shift_JIS first", "\x83\x5C\xFF\x83\x5C",
         "\x83\x5C&#65533;\x83\x5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Text text = cp932::FromNativeName(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(cp932::IsShiftJis(text));
    }
}

TEST(Cp932ToUtf8, ExactFormInvertsFromUtf8) {
    const std::string_view names[] = {"ソフト", "가각〜ā😀", "a&b",     "表\\x",
                                      "ｱｲｳ",    "&#65;",    "&#12354;"};
    for (const auto name : names) {
        const auto text = cp932::FromUtf8(name);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(cp932::ToUtf8Exact(*text), std::string(name));
    }
}

TEST(Cp932ToUtf8, ExpandsOnlyReferencesFromUtf8CouldWrite) {
    struct Case {
        TextView text;
        std::string_view display;
    };
    const Case cases[] = {
        {"&#44032;", "가"},
        {"&#044032;", "&#044032;"},  // leading zero
        {"&#12354;", "&#12354;"},    // あ has a CP932 form of its own
        {"&#65;", "&#65;"},
        {"&#x41;", "&#x41;"},
        {"&#44032", "&#44032"},    // no ";"
        {"&#55296;", "&#55296;"},  // a surrogate is no character
        {"&#99999999;", "&#99999999;"},
        {"&#;", "&#;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp932::ToUtf8ForDisplay(c.text), c.display) << c.text;
        EXPECT_EQ(cp932::ToUtf8Exact(c.text), std::string(c.display)) << c.text;
    }
}

TEST(Cp932ToUtf8, BytesWithoutRoundTripHaveNoExactForm) {
    // ED 40 is an NEC-selected IBM extension whose character converts back to
    // FA 5C, a file name from an old archive can still hold it.
    const auto display = cp932::ToUtf8ForDisplay("\xED\x40");
    EXPECT_EQ(cp932::ToUtf8Exact("\xED\x40"), std::nullopt);
    EXPECT_EQ(cp932::ToUtf8ForDisplay("\xFA\x5C"), display);
    EXPECT_EQ(cp932::ToUtf8Exact("\x83"), std::nullopt);  // a lead byte at the end
    EXPECT_EQ(cp932::ToUtf8ForDisplay("a\x83"), "a\xEF\xBF\xBD");
    EXPECT_EQ(cp932::ToUtf8ForDisplay("\x81\x20"), "\xEF\xBF\xBD");
}

// Texts read as bytes (a Shift_JIS chart's values) decode as written: a
// reference is the characters it is made of; what no character is becomes
// U+FFFD, as for the screen.
TEST(Cp932ToUtf8, LiterallyLeavesReferencesAsWritten) {
    struct Case {
        TextView text;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"&#44032;", "&#44032;"},
        {"\x96\xE9\x8D\xF7&#9829;", "夜桜&#9829;"},
        {"\xB6\xD7\xB8\xD8", "ｶﾗｸﾘ"},
        {"a\x83", "a\xEF\xBF\xBD"},     // a lead byte at the end
        {"\x81\x20", "\xEF\xBF\xBD "},  // no character ends in a blank
        {"\x81\"\x81<", "\xEF\xBF\xBD\"\xEF\xBF\xBD<"},
        {"\x81\x7F\x81\xFD", "\xEF\xBF\xBD\x7F\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string_view("\0<\r", 3), std::string_view("\0<\r", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp932::ToUtf8Literally(c.text), c.utf8) << c.text;
    }
    EXPECT_EQ(cp932::ToUtf8Literally("\xED\x40"), cp932::ToUtf8ForDisplay("\xED\x40"));
}

}  // namespace
}  // namespace korvel
