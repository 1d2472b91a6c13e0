// Telling Korean (CP949) from Shift_JIS: charts valid in one encoding only,
// and charts valid in both, weighed by the two language models. Each case is
// fed at once, a byte at a time and cut in two at every place.
#include "text/korean_check.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

struct Case {
    const char* name;
    std::string bytes;
    bool korean;
};

void ExpectTold(const Case& c) {
    SCOPED_TRACE(c.name);
    KoreanCheck whole;
    whole.Feed(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(whole.IsKorean(), c.korean);
    KoreanCheck trickled;
    for (const char byte : c.bytes) {
        trickled.Feed(&byte, 1);
    }
    EXPECT_EQ(trickled.IsKorean(), c.korean) << "a byte at a time";
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
        KoreanCheck halves;
        halves.Feed(c.bytes.data(), cut);
        halves.Feed(c.bytes.data() + cut, c.bytes.size() - cut);
        EXPECT_EQ(halves.IsKorean(), c.korean) << "cut at " << cut;
    }
}

TEST(KoreanCheck, GoesByWhichEncodingTheBytesAreValidIn) {
    const Case cases[] = {
        {"ASCII only", "#TITLE Song\r\n", false},
        // 사랑 (BB E7 B6 FB): FB and CR are no Shift_JIS character.
        {"valid only as CP949", "#TITLE \xBB\xE7\xB6\xFB\r\n", true},
        // 凋花 (F0 BD FC A3): FC A3 is no Shift_JIS character.
        {"Hanja valid only as CP949", "#TITLE \xF0\xBD\xFC\xA3 [7key]\r\n", true},
        {"a CP949 symbol in a line no Shift_JIS reads", "#WAV02 Flip \xA1\xE6\r\n", true},
        {"valid in neither", "#TITLE \x80\xFF\r\n", false},
        {"a lead byte at the end", "#TITLE \xB0", false},
        // 桜の夜: kana and kanji are CP949 extension syllables.
        {"valid in both, Japanese", "#TITLE \x8D\xF7\x82\xCC\x96\xE9\r\n", false},
    };
    for (const Case& c : cases) {
        ExpectTold(c);
    }
}

// Charts of a few header lines whose Shift_JIS reading is ordinary Japanese:
// their bytes are valid CP949 too, most of them as Hangul syllables.
TEST(KoreanCheck, ReadsOrdinaryJapaneseAsShiftJis) {
    const Case cases[] = {
        {"ｱｰﾃｨｽﾄ", "#ARTIST \xB1\xB0\xC3\xA8\xBD\xC4\r\n", false},
        {"音", "#TITLE \x89\xB9\r\n", false},
        // 音 (89 B9) is 돶, a syllable of the CP949 extension.
        {"ｱｰﾃｨｽﾄ and a sound named 音",
         "#ARTIST \xB1\xB0\xC3\xA8\xBD\xC4\r\n#WAV01 \x89\xB9.wav\r\n", false},
        {"ﾅｶ ﾃｽ and a line with 音", "#TITLE \xC5\xB6 \xC3\xBD\r\n#WAV02 \x89\xB9.wav\r\n", false},
        {"魔王 and ｱｰﾃｨｽﾄ", "#TITLE \x96\x82\x89\xA4\r\n#ARTIST \xB1\xB0\xC3\xA8\xBD\xC4\r\n",
         false},
        {"a full-width Ｘ and ﾅｶﾃｽ",
         "#GENRE \x82"
         "w\r\n#TITLE \xC5\xB6\xC3\xBD\r\n",
         false},
        // Two half-width katakana that are one Hangul syllable (인) say too
        // little.
        {"ｲﾝ", "#TITLE \xB2\xDD\r\n", false},
        // A place name that reads as 꿀하.
        {"ｲﾜﾇﾏ", "#TITLE \xB2\xDC\xC7\xCF\r\n", false},
        // Mimetic words repeat their first half: 뿔뿔 in CP949.
        {"ｻﾔｻﾔ", "#TITLE \xBB\xD4\xBB\xD4\r\n", false},
        {"ｷﾗｷﾗ", "#TITLE \xB7\xD7\xB7\xD7\r\n", false},
        {"ﾄﾞｷﾄﾞｷ", "#TITLE \xC4\xDE\xB7\xC4\xDE\xB7\r\n", false},
        // Kanji, full-width letters and half-width katakana together.
        {"桜の夜 ＥＸ ｱｰﾃｨｽﾄ",
         "#TITLE \x8D\xF7\x82\xCC\x96\xE9 \x82\x64\x82\x77\r\n#ARTIST \xB1\xB0\xC3\xA8\xBD\xC4\r\n",
         false},
    };
    for (const Case& c : cases) {
        ExpectTold(c);
    }
}

// Korean titles whose bytes are valid Shift_JIS as well, mostly as half-width
// katakana that no Japanese would write.
TEST(KoreanCheck, ReadsKoreanTitlesAsKorean) {
    const Case cases[] = {
        {"선택 (ｼｱﾅﾃ)", "#TITLE \xBC\xB1\xC5\xC3\r\n", true},
        {"서로 (ｼｭｷﾎ)", "#TITLE \xBC\xAD\xB7\xCE\r\n", true},
        {"너무 많은 (ｳﾊｹｫ ｸｹﾀｺ)", "#TITLE \xB3\xCA\xB9\xAB \xB8\xB9\xC0\xBA\r\n", true},
        {"프로세스 컨텍스트를",
         "#TITLE \xC7\xC1\xB7\xCE\xBC\xBC\xBD\xBA "
         "\xC4\xC1\xC5\xD8\xBD\xBA\xC6\xAE\xB8\xA6\r\n",
         true},
        {"인터넷 [ANOTHER] (ﾀﾎﾅﾍｳﾝ)", "#TITLE \xC0\xCE\xC5\xCD\xB3\xDD [ANOTHER]\r\n", true},
        // Doubled, as Japanese mimetic words are, but with a kanji in its
        // Shift_JIS reading: ｹ霹ｲｹ霹ｲ.
        {"배틀배틀", "#TITLE \xB9\xE8\xC6\xB2\xB9\xE8\xC6\xB2\r\n", true},
        // Rare kanji in the Shift_JIS reading: ｻ邯鉎ﾘ.
        {"사랑해", "#TITLE \xBB\xE7\xB6\xFB\xC7\xD8\r\n", true},
        {"선택 with an ASCII artist and sounds",
         "#GENRE K-POP\r\n#TITLE \xBC\xB1\xC5\xC3\r\n#ARTIST Tin Orchard\r\n#WAV01 kick.wav\r\n",
         true},
    };
    for (const Case& c : cases) {
        ExpectTold(c);
    }
}

TEST(KoreanCheck, LetsAJapaneseTextGoAfterItsFirstWords) {
    KoreanCheck check;
    const std::string japanese = "#TITLE \x8D\xF7\x82\xCC\x96\xE9\r\n";  // 桜の夜
    EXPECT_TRUE(check.StillPossible());
    check.Feed(japanese.data(), japanese.size());
    EXPECT_FALSE(check.StillPossible());
    // Korean after it changes nothing.
    const std::string korean = "#ARTIST \xBC\xB1\xC5\xC3\r\n";
    check.Feed(korean.data(), korean.size());
    EXPECT_FALSE(check.IsKorean());
}

TEST(KoreanCheck, KeepsKoreanOpenThroughAsciiLines) {
    KoreanCheck check;
    const std::string ascii = "#PLAYER 1\r\n#BPM 150\r\n";
    check.Feed(ascii.data(), ascii.size());
    EXPECT_TRUE(check.StillPossible());
    EXPECT_FALSE(check.IsKorean());
    EXPECT_EQ(check.KoreanLead(), 0);
}

}  // namespace
}  // namespace korvel
