// Tells, a chunk at a time, whether a text that is not UTF-8 is Korean (CP949,
// what Korean editors save as "EUC-KR") rather than Shift_JIS.
//
// Both readings are followed at once, and the decision goes by their
// evidence: the bytes must be valid CP949; bytes that are no valid Shift_JIS
// then are Korean. Where both readings are valid, Korean needs KS X 1001
// Hangul syllables (rows B0-C8), and
//   - where the Shift_JIS reading holds kana, common kanji or full-width
//     symbols (which CP949 reads as its rare extension syllables), more
//     Hangul than those; Korean is ruled out as soon as they outnumber the
//     Hangul by three, so a Japanese text is let go after its first words;
//   - else, where the Shift_JIS reading holds rarer two-byte characters
//     (level-2 kanji, vendor rows: where the last byte of a syllable falls),
//     nothing more;
//   - else the Shift_JIS reading is half-width katakana only: Korean only
//     when the CP949 reading is Hangul and symbols only and the katakana break
//     the rules of Japanese spelling (a sound mark after a letter that takes
//     none, a small letter or a long-vowel mark starting a word, a letter
//     right after a full stop, and the like). Two half-width katakana that form one Hangul syllable
//     say too little: they stay Shift_JIS.
// When in doubt, Shift_JIS.
#pragma once

#include <cstddef>

namespace korvel {

class KoreanCheck {
public:
    // Looks at the next `size` bytes; a character may be split across calls.
    void Feed(const char* bytes, std::size_t size);

    // The bytes fed so far can still turn out Korean.
    bool StillPossible() const { return m_cp949Valid && !m_ruledOut; }
    // Once every byte is fed: the bytes are Korean.
    bool IsKorean() const;

private:
    void FeedCp949(unsigned char byte);
    void FeedShiftJis(unsigned char byte);
    void FeedKana(unsigned char byte);
    void EndKanaRun();

    // The CP949 reading.
    bool m_cp949Valid = true;
    unsigned char m_cp949Lead = 0;  // a lead byte waiting for its second byte
    std::size_t m_hangul = 0;       // KS X 1001 Hangul syllables
    std::size_t m_otherKorean = 0;  // extension syllables, Hanja, jamo, other rows

    // The Shift_JIS reading.
    bool m_shiftJisValid = true;
    unsigned char m_shiftJisLead = 0;
    std::size_t m_ordinary = 0;  // kana, common kanji, full-width symbols
    std::size_t m_rare = 0;      // every other two-byte character
    // Half-width katakana: the two letters before the next one in the same
    // word (0 at a word start), whether the last one was a full stop or
    // comma, and the breaches of Japanese spelling.
    unsigned char m_kana = 0;
    unsigned char m_kanaBefore = 0;
    bool m_afterStop = false;
    std::size_t m_misspelt = 0;

    bool m_ruledOut = false;
};

}  // namespace korvel
