// Telling Korean (CP949) from Shift_JIS: a case for each rule, each fed at
// once and a byte at a time.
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

TEST(KoreanCheck, DecidesByTheEvidenceOfBothReadings) {
    const Case cases[] = {
        {"ASCII only", "#TITLE Song\r\n", false},
        // 사랑 (BB E7 B6 FB): FB and CR are no Shift_JIS character.
        {"valid only as CP949", "#TITLE \xBB\xE7\xB6\xFB\r\n", true},
        // 凋花 (F0 BD FC A3): FC A3 is no Shift_JIS character.
        {"Hanja valid only as CP949", "#TITLE \xF0\xBD\xFC\xA3 [7key]\r\n", true},
        {"a CP949 symbol in a line no Shift_JIS reads", "#WAV02 Flip \xA1\xE6\r\n", true},
        {"valid in neither", "#TITLE \x80\xFF\r\n", false},
        {"a lead byte at the end", "#TITLE \xB0", false},
        // 사랑해 reads as ｻ邯鉎ﾘ: a level-2 kanji and a vendor kanji.
        {"Hangul whose Shift_JIS reading holds rare kanji", "#TITLE \xBB\xE7\xB6\xFB\xC7\xD8\r\n",
         true},
        // テクノ and 桜の夜 are CP949 extension syllables.
        {"kana and common kanji",
         "#GENRE \x83\x65\x83\x4E\x83\x6D\r\n#TITLE \x8D\xF7\x82\xCC\x96\xE9\r\n", false},
        {"Japanese first rules Korean out for good",
         "#GENRE \x83\x65\x83\x4E\x83\x6D\r\n#TITLE \xBB\xE7\xB6\xFB\r\n", false},
        // ﾐｸ (D0 B8) is a Hanja in CP949.
        {"half-width katakana that read as Hanja", "#ARTIST \xD0\xB8\r\n", false},
        // ｱｻ (B1 BB) is 굳: one syllable or two letters say too little.
        {"half-width katakana that read as one Hangul syllable", "#TITLE \xB1\xBB\r\n", false},
        // 떠날 reads as ｶｰｳｯ, well spelt katakana.
        {"Hangul that read as well spelt katakana", "#TITLE \xB6\xB0\xB3\xAF\r\n", false},
        // 건립되다 reads as ｰﾇｸｳｵﾇｴﾙ: no word begins with a long-vowel mark.
        {"Hangul that read as misspelt katakana", "#TITLE \xB0\xC7\xB8\xB3\xB5\xC7\xB4\xD9\r\n",
         true},
        // ★굳 (A1 DA B1 BB) reads as ｡ﾚｱｻ: no word follows a full stop
        // directly.
        {"a symbol and Hangul that read as a full stop before katakana",
         "#TITLE \xA1\xDA\xB1\xBB\r\n", true},
        // ｶﾞｰﾙ (B6 DE B0 D9) reads as 뜅겟.
        {"well spelt katakana that read as Hangul", "#TITLE \xB6\xDE\xB0\xD9\r\n", false},
        // ﾏﾞ (CF DE), a sound mark after ﾏ, reads as a Hanja.
        {"misspelt katakana that read as Hanja", "#TITLE \xCF\xDE\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KoreanCheck whole;
        whole.Feed(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(whole.IsKorean(), c.korean);
        KoreanCheck trickled;
        for (const char byte : c.bytes) {
            trickled.Feed(&byte, 1);
        }
        EXPECT_EQ(trickled.IsKorean(), c.korean) << "a byte at a time";
    }
}

TEST(KoreanCheck, LetsAJapaneseTextGoAfterItsFirstWords) {
    KoreanCheck check;
    const std::string japanese = "#TITLE \x8D\xF7\x82\xCC\x96\xE9\r\n";  // 桜の夜
    EXPECT_TRUE(check.StillPossible());
    check.Feed(japanese.data(), japanese.size());
    EXPECT_FALSE(check.StillPossible());
}

}  // namespace
}  // namespace korvel
