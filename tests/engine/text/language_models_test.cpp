// The generated model tables hold together: every row sorted and inside the
// table, every token known, and the code tables pointing at real tokens.
#include "text/language_models.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::detail {
namespace {

void ExpectWellFormed(const BigramModel& model, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_GT(model.tokens, kKoreanSyllables);
    EXPECT_EQ(model.row_starts[0], 0u);
    int bad_rows = 0;
    for (std::uint16_t a = 0; a < model.tokens; ++a) {
        const std::uint32_t begin = model.row_starts[a];
        const std::uint32_t end = model.row_starts[a + 1];
        if (end < begin) {
            ++bad_rows;
            continue;
        }
        for (std::uint32_t i = begin; i < end; ++i) {
            if (model.followers[i] >= model.tokens ||
                (i > begin && model.followers[i - 1] >= model.followers[i])) {
                ++bad_rows;
                break;
            }
        }
    }
    EXPECT_EQ(bad_rows, 0);
}

TEST(LanguageModels, TablesAreWellFormed) {
    ExpectWellFormed(kJapaneseModel, "Japanese");
    ExpectWellFormed(kKoreanModel, "Korean");
    for (int byte = 0xA1; byte <= 0xDF; ++byte) {
        EXPECT_GT(kHalfWidthKanaTokens[byte - 0xA1], 0) << byte;
        EXPECT_LT(kHalfWidthKanaTokens[byte - 0xA1], kJapaneseModel.tokens) << byte;
    }
    for (int i = 0; i < 60 * 192; ++i) {
        EXPECT_LT(kShiftJisTokens[i] & kJapaneseTokenMask, kJapaneseModel.tokens) << i;
    }
}

TEST(LanguageModels, WeighTextsAsTheirLanguageDoes) {
    // ｱ (B1) is ア; ｱｰ is likelier than ｰｱ: no word starts with a long-vowel
    // mark.
    const std::uint16_t a = kHalfWidthKanaTokens[0xB1 - 0xA1];
    const std::uint16_t bar = kHalfWidthKanaTokens[0xB0 - 0xA1];
    EXPECT_LT(kJapaneseModel.Cost(kBoundary, a) + kJapaneseModel.Cost(a, bar),
              kJapaneseModel.Cost(kBoundary, bar) + kJapaneseModel.Cost(bar, a));
    // The full-width ア (83 41) is the same token as the half-width one.
    EXPECT_EQ(kShiftJisTokens[(0x83 - 0x81) * 192 + (0x41 - 0x40)], a);
    // ガ (83 4B) is カ (83 4A) and the voiced mark ﾞ.
    const std::uint16_t ga = kShiftJisTokens[(0x83 - 0x81) * 192 + (0x4B - 0x40)];
    EXPECT_EQ(ga & kJapaneseTokenMask, kShiftJisTokens[(0x83 - 0x81) * 192 + (0x4A - 0x40)]);
    EXPECT_EQ(ga >> kJapaneseMarkShift, 1);
    // A syllable of the CP949 extension costs more than any KS X 1001 one
    // after the start of a run.
    int dearest = 0;
    for (std::uint16_t s = kKoreanSyllables; s < kKoreanModel.tokens; ++s) {
        dearest = std::max(dearest, kKoreanModel.Cost(kBoundary, s));
    }
    EXPECT_GT(kKoreanModel.Cost(kBoundary, kKoreanExtension), dearest);
}

}  // namespace
}  // namespace korvel::detail
