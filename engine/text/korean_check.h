// Tells, a chunk at a time, whether a text that is not UTF-8 is Korean (CP949,
// what Korean editors save as "EUC-KR") rather than Shift_JIS.
//
// Both readings are followed at once. Bytes that are no valid CP949 are not
// Korean; bytes valid as CP949 but no valid Shift_JIS are. Where both
// readings are valid, each is weighed by how likely it is as a text of its
// language (text/language_models.h): the Shift_JIS reading of the non-ASCII
// runs by a model of Japanese, the CP949 reading by a model of Korean, whose
// syllables of the CP949 extension are as rare as in Korean texts. The text
// is Korean when it holds two KS X 1001 Hangul syllables (one is two
// half-width katakana, and says too little) and the Korean reading is
// likelier by a clear margin; Korean is ruled out for good once the Japanese
// reading leads by far, so a Japanese text is let go after its first words.
// When in doubt, Shift_JIS.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

class KoreanCheck {
public:
    // Looks at the next `size` bytes; a character may be split across calls.
    void Feed(const char* bytes, std::size_t size);

    // The bytes fed so far can still turn out Korean.
    bool StillPossible() const { return m_cp949Valid && !m_ruledOut; }
    // Once every byte is fed: the bytes are Korean.
    bool IsKorean() const;

    // How much likelier the Korean reading is than the Japanese one, in
    // quarters of a nat, counting the runs still open as ended.
    int KoreanLead() const;

private:
    void FeedCp949(unsigned char byte);
    void FeedShiftJis(unsigned char byte);
    void AddKorean(std::uint16_t token);
    void AddJapanese(std::uint16_t token);
    void EndRuns();

    // The CP949 reading.
    bool m_cp949Valid = true;
    unsigned char m_cp949Lead = 0;   // a lead byte waiting for its second byte
    std::size_t m_hangul = 0;        // KS X 1001 Hangul syllables
    std::uint16_t m_koreanLast = 0;  // the last token of the run, 0 outside one
    std::int64_t m_koreanCost = 0;

    // The Shift_JIS reading.
    bool m_shiftJisValid = true;
    unsigned char m_shiftJisLead = 0;
    std::uint16_t m_japaneseLast = 0;
    std::int64_t m_japaneseCost = 0;
    // The first tokens of the current run and their costs, for the words
    // that repeat their first half (ｷﾗｷﾗ, ﾄﾞｷﾄﾞｷ).
    static constexpr std::size_t kEchoTokens = 6;
    std::uint16_t m_runTokens[kEchoTokens] = {};
    int m_runCosts[kEchoTokens] = {};
    std::size_t m_runLength = 0;

    bool m_ruledOut = false;
};

}  // namespace korvel
