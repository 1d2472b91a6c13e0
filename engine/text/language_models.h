// The character-bigram models of Japanese and Korean that the Korean check
// weighs the two readings of a text with. Their tables are made by
// scripts/make-language-models from Debian's word lists and are constant
// data: nothing is built or allocated at run time.
//
// A text is scored a run of non-ASCII characters at a time, each run starting
// and ending at the boundary token 0. The cost of a run is the sum of
// Cost(previous, token) over its tokens and the closing boundary: -log P in
// quarters of a nat, so that lower is likelier.
#pragma once

#include <cstdint>

namespace korvel::detail {

struct BigramModel {
    // For token a, its followers seen often enough are
    // followers[row_starts[a] .. row_starts[a + 1]), sorted, with their costs.
    const std::uint32_t* row_starts;
    const std::uint16_t* followers;
    const std::uint8_t* costs;
    // The cost of a follower of token a not among them: backoff[a] + unigram[b].
    const std::uint8_t* backoff;
    const std::uint8_t* unigram;
    std::uint16_t tokens;

    // -log P(b | a) in quarters of a nat.
    int Cost(std::uint16_t a, std::uint16_t b) const;
};

inline constexpr int kCostsPerNat = 4;
inline constexpr std::uint16_t kBoundary = 0;

// Japanese: the Shift_JIS reading. kShiftJisTokens has a token for every
// two-byte code, its lead byte 81-9F or E0-FC and its trail byte 40-FF, 192
// trail bytes a lead: the token in the low 12 bits, and in bits 12-13 a sound
// mark that follows it (1 voiced, 2 semi-voiced). kHalfWidthKanaTokens has the
// token of each one-byte character A1-DF. Token 0 stands for no character.
extern const BigramModel kJapaneseModel;
// The classes among the Japanese tokens; letters and kanji follow.
enum JapaneseClass : std::uint16_t {
    kJapaneseKanji = 1,      // the kanji without a token of their own
    kJapaneseFullWidth = 2,  // full-width letters and digits
    kJapaneseSymbol = 3,
    kJapaneseVendor = 4,  // NEC and IBM rows, user-defined characters
};
extern const std::uint16_t* const kShiftJisTokens;
extern const std::uint16_t* const kHalfWidthKanaTokens;
inline constexpr std::uint16_t kJapaneseTokenMask = 0x0FFF;
inline constexpr int kJapaneseMarkShift = 12;
// The tokens of the sound marks ﾞ and ﾟ.
inline std::uint16_t JapaneseMarkToken(int mark) {
    return kHalfWidthKanaTokens[(mark == 1 ? 0xDE : 0xDF) - 0xA1];
}

// Korean: the CP949 reading. Tokens 0-6 are the boundary and the classes
// (KoreanClass); the 2,350 KS X 1001 syllables follow in code order.
extern const BigramModel kKoreanModel;
enum KoreanClass : std::uint16_t {
    kKoreanExtension = 1,  // the syllables of the CP949 extension
    kKoreanHanja = 2,
    kKoreanSymbol = 3,     // rows A1-A2
    kKoreanFullWidth = 4,  // row A3
    kKoreanJamo = 5,       // row A4
    kKoreanOther = 6,      // rows A5-AF
    kKoreanSyllables = 7,
};

}  // namespace korvel::detail
