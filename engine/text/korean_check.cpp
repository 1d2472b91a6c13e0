#include "text/korean_check.h"

#include "text/ascii_run.h"
#include "text/cp932_tables.h"
#include "text/language_models.h"
#include "text/sjis_text.h"

namespace korvel {

namespace {

using detail::kJapaneseModel;
using detail::kKoreanModel;

// How much likelier the Korean reading must be, in quarters of a nat (2.5
// nats). Short titles are where the two readings come closest: a Korean word
// of two syllables is four half-width katakana, and a Japanese one of four
// letters two syllables. On words the models never saw, no half-width
// katakana title came within 1.75 nats of Korean (bench/README.md).
constexpr int kKoreanMargin = 10;
// How far the Japanese reading must lead for Korean to be ruled out: a few
// Japanese characters. No Korean chart of the labelled sets falls that far
// behind, since its Shift_JIS reading is odd katakana and rare kanji.
constexpr int kRuledOutLead = 30 * detail::kCostsPerNat;
// Japanese mimetic words repeat their first two or three letters (ｷﾗｷﾗ,
// ﾄﾞｷﾄﾞｷ, ｻﾔｻﾔ), which a bigram model cannot see: written in half-width
// katakana, their second half costs at most this much. Their CP949 reading is
// a syllable doubled, rarer in Korean. (In full-width kana, CP949 reads them
// as extension syllables, and they need no help.)
constexpr int kEchoCost = 2 * detail::kCostsPerNat;

std::uint16_t Cp949Token(unsigned char lead, unsigned char trail) {
    if (lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1) {
        return static_cast<std::uint16_t>(detail::kKoreanSyllables + (lead - 0xB0) * 94 +
                                          (trail - 0xA1));
    }
    if (lead < 0xA1 || trail < 0xA1) {
        return detail::kKoreanExtension;
    }
    if (lead >= 0xCA) {
        return detail::kKoreanHanja;
    }
    switch (lead) {
        case 0xA1:
        case 0xA2:
            return detail::kKoreanSymbol;
        case 0xA3:
            return detail::kKoreanFullWidth;
        case 0xA4:
            return detail::kKoreanJamo;
        default:
            return detail::kKoreanOther;
    }
}

std::uint16_t ShiftJisCode(unsigned char lead, unsigned char trail) {
    const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F;
    return detail::kShiftJisTokens[row * 192 + (trail - 0x40)];
}

}  // namespace

void KoreanCheck::Feed(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
    while (StillPossible() && pos < size) {
        if (m_cp949Lead == 0 && m_shiftJisLead == 0) {
            const std::size_t ascii = AsciiRun(bytes + pos, size - pos);
            if (ascii > 0) {
                EndRuns();
                pos += ascii;
                if (pos == size) {
                    break;
                }
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[pos++]);
        FeedCp949(byte);
        FeedShiftJis(byte);
        if (m_shiftJisValid && m_koreanCost - m_japaneseCost > kRuledOutLead) {
            m_ruledOut = true;
        }
    }
}

void KoreanCheck::AddKorean(std::uint16_t token) {
    m_koreanCost += kKoreanModel.Cost(m_koreanLast, token);
    m_koreanLast = token;
}

void KoreanCheck::AddJapanese(std::uint16_t token) {
    const int cost = kJapaneseModel.Cost(m_japaneseLast, token);
    m_japaneseCost += cost;
    m_japaneseLast = token;
    if (token == detail::kBoundary) {
        m_runLength = 0;
        return;
    }
    if (m_runLength == kEchoTokens) {
        return;
    }
    m_runTokens[m_runLength] = token;
    m_runCosts[m_runLength] = cost;
    ++m_runLength;
    if (m_runLength == 4 || m_runLength == 6) {
        const std::size_t half = m_runLength / 2;
        int second = 0;
        for (std::size_t i = 0; i < half; ++i) {
            if (m_runTokens[i] != m_runTokens[half + i]) {
                return;
            }
            second += m_runCosts[half + i];
        }
        if (second > kEchoCost) {
            m_japaneseCost -= second - kEchoCost;
        }
        m_runLength = kEchoTokens;  // one echo a run
    }
}

void KoreanCheck::EndRuns() {
    if (m_koreanLast != detail::kBoundary && m_cp949Lead == 0) {
        AddKorean(detail::kBoundary);
    }
    if (m_japaneseLast != detail::kBoundary && m_shiftJisLead == 0) {
        AddJapanese(detail::kBoundary);
    }
}

void KoreanCheck::FeedCp949(unsigned char byte) {
    if (m_cp949Lead == 0) {
        if (byte < 0x80) {
            if (m_koreanLast != detail::kBoundary) {
                AddKorean(detail::kBoundary);
            }
            return;
        }
        // 0x80 and 0xFF are no lead bytes; rows C9 and FE are left to users.
        if (byte == 0x80 || byte == 0xFF || byte == 0xC9 || byte == 0xFE) {
            m_cp949Valid = false;
            return;
        }
        m_cp949Lead = byte;
        return;
    }
    const unsigned char lead = m_cp949Lead;
    m_cp949Lead = 0;
    bool valid = lead >= 0xA1 && byte >= 0xA1 && byte <= 0xFE;
    if (!valid) {
        // The extension: leads 81-C6 with second bytes A-Z, a-z, 81-FE (C6
        // only to 52 below the KS X 1001 part).
        const bool second = (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) ||
                            (byte >= 0x81 && byte <= 0xFE);
        valid = lead <= 0xC6 && second && (lead < 0xC6 || byte <= 0x52);
    }
    if (!valid) {
        m_cp949Valid = false;
        return;
    }
    const std::uint16_t token = Cp949Token(lead, byte);
    if (token >= detail::kKoreanSyllables) {
        ++m_hangul;
    }
    AddKorean(token);
}

void KoreanCheck::FeedShiftJis(unsigned char byte) {
    if (!m_shiftJisValid) {
        return;
    }
    const auto& tables = cp932::detail::GetTables();
    if (m_shiftJisLead == 0) {
        if (byte < 0x80) {
            if (m_japaneseLast != detail::kBoundary) {
                AddJapanese(detail::kBoundary);
            }
            return;
        }
        if (IsLeadByte(byte)) {
            m_shiftJisLead = byte;
            return;
        }
        if (byte >= 0xA1 && byte <= 0xDF) {
            AddJapanese(detail::kHalfWidthKanaTokens[byte - 0xA1]);
        } else if (tables.to_unicode[byte] != cp932::detail::kNoChar) {
            AddJapanese(detail::kJapaneseVendor);
        } else {
            m_shiftJisValid = false;
        }
        return;
    }
    const unsigned char lead = m_shiftJisLead;
    m_shiftJisLead = 0;
    if (tables.to_unicode[static_cast<cp932::detail::Code>(lead << 8 | byte)] ==
        cp932::detail::kNoChar) {
        m_shiftJisValid = false;
        return;
    }
    // The converter's tables say what is valid; a code the models have no
    // token for is as rare as the vendor rows.
    const std::uint16_t entry = byte >= 0x40 ? ShiftJisCode(lead, byte) : 0;
    const auto token = static_cast<std::uint16_t>(entry & detail::kJapaneseTokenMask);
    AddJapanese(token == detail::kBoundary ? std::uint16_t{detail::kJapaneseVendor} : token);
    m_runLength = kEchoTokens;  // the echo is for half-width katakana only
    if (const int mark = entry >> detail::kJapaneseMarkShift) {
        AddJapanese(detail::JapaneseMarkToken(mark));
    }
}

int KoreanCheck::KoreanLead() const {
    std::int64_t korean = m_koreanCost;
    if (m_koreanLast != detail::kBoundary) {
        korean += kKoreanModel.Cost(m_koreanLast, detail::kBoundary);
    }
    std::int64_t japanese = m_japaneseCost;
    if (m_japaneseLast != detail::kBoundary) {
        japanese += kJapaneseModel.Cost(m_japaneseLast, detail::kBoundary);
    }
    const std::int64_t lead = japanese - korean;
    constexpr std::int64_t kLimit = 1 << 30;
    return static_cast<int>(lead < -kLimit ? -kLimit : lead > kLimit ? kLimit : lead);
}

bool KoreanCheck::IsKorean() const {
    if (!m_cp949Valid || m_ruledOut || m_cp949Lead != 0) {
        return false;
    }
    if (!m_shiftJisValid || m_shiftJisLead != 0) {
        return true;
    }
    return m_hangul >= 2 && KoreanLead() > kKoreanMargin;
}

}  // namespace korvel
