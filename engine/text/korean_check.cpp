#include "text/korean_check.h"

#include "text/ascii_run.h"
#include "text/cp932_tables.h"
#include "text/sjis_text.h"

namespace korvel {

namespace {

// Half-width katakana (Shift_JIS one-byte characters), by their bytes.
constexpr unsigned char kStop = 0xA1;        // ｡
constexpr unsigned char kComma = 0xA4;       // ､
constexpr unsigned char kWo = 0xA6;          // ｦ
constexpr unsigned char kSmallA = 0xA7;      // ｧ
constexpr unsigned char kSmallO = 0xAB;      // ｫ
constexpr unsigned char kSmallYa = 0xAC;     // ｬ
constexpr unsigned char kSmallYo = 0xAE;     // ｮ
constexpr unsigned char kSmallTsu = 0xAF;    // ｯ
constexpr unsigned char kLongVowel = 0xB0;   // ｰ
constexpr unsigned char kU = 0xB3;           // ｳ
constexpr unsigned char kKa = 0xB6;          // ｶ
constexpr unsigned char kTo = 0xC4;          // ﾄ
constexpr unsigned char kHa = 0xCA;          // ﾊ
constexpr unsigned char kHo = 0xCE;          // ﾎ
constexpr unsigned char kWa = 0xDC;          // ﾜ
constexpr unsigned char kN = 0xDD;           // ﾝ
constexpr unsigned char kVoiced = 0xDE;      // ﾞ
constexpr unsigned char kSemiVoiced = 0xDF;  // ﾟ

bool IsKanaLetter(unsigned char byte) {
    return byte >= kWo && byte <= kSemiVoiced;
}

bool IsSmallLetter(unsigned char byte) {
    return byte >= kSmallA && byte <= kSmallTsu;
}

// ｲ ｷ ｼ ﾁ ﾆ ﾋ ﾐ ﾘ, and ﾃ ﾌ of loanwords: the letters a small ｬ ｭ ｮ follows.
bool TakesSmallY(unsigned char byte) {
    switch (byte) {
        case 0xB2:
        case 0xB7:
        case 0xBC:
        case 0xC1:
        case 0xC3:
        case 0xC6:
        case 0xCB:
        case 0xCC:
        case 0xD0:
        case 0xD8:
            return true;
        default:
            return false;
    }
}

// Whether half-width katakana `byte` may follow `before` (0 at a word start)
// and `before2` in a Japanese word.
bool MayFollow(unsigned char before2, unsigned char before, unsigned char byte) {
    if (before == 0) {
        return !(byte == kLongVowel || byte == kVoiced || byte == kSemiVoiced || byte == kN ||
                 IsSmallLetter(byte));
    }
    switch (byte) {
        case kVoiced:
            return before == kU || (before >= kKa && before <= kTo) ||
                   (before >= kHa && before <= kHo) || before == kWa || before == kWo;
        case kSemiVoiced:
            return before >= kHa && before <= kHo;
        case kSmallTsu:
            return before != kSmallTsu && before != kN;
        default:
            break;
    }
    if (byte >= kSmallYa && byte <= kSmallYo) {
        return TakesSmallY(before) || ((before == kVoiced || before == kSemiVoiced) &&
                                       (TakesSmallY(before2) || before2 == kU));
    }
    if (byte >= kSmallA && byte <= kSmallO) {
        return !(before == kLongVowel || before == kN || IsSmallLetter(before));
    }
    return true;
}

}  // namespace

void KoreanCheck::Feed(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
    while (StillPossible() && pos < size) {
        if (m_cp949Lead == 0 && m_shiftJisLead == 0) {
            const std::size_t ascii = AsciiRun(bytes + pos, size - pos);
            if (ascii > 0) {
                EndKanaRun();
                pos += ascii;
                if (pos == size) {
                    break;
                }
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[pos++]);
        FeedCp949(byte);
        FeedShiftJis(byte);
    }
}

void KoreanCheck::FeedCp949(unsigned char byte) {
    if (m_cp949Lead == 0) {
        if (byte < 0x80) {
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
    if (lead >= 0xA1 && byte >= 0xA1 && byte <= 0xFE) {
        // KS X 1001: rows A1-A3 are symbols and full-width letters, which
        // Korean and Japanese texts alike hold.
        if (lead >= 0xB0 && lead <= 0xC8) {
            ++m_hangul;
        } else if (lead > 0xA3) {
            ++m_otherKorean;
        }
        return;
    }
    // The extension: leads 81-C6 with second bytes A-Z, a-z, 81-FE (C6 only
    // to 52 below the KS X 1001 part).
    const bool second = (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) ||
                        (byte >= 0x81 && byte <= 0xFE);
    if (lead <= 0xC6 && second && (lead < 0xC6 || byte <= 0x52)) {
        ++m_otherKorean;
        return;
    }
    m_cp949Valid = false;
}

void KoreanCheck::FeedShiftJis(unsigned char byte) {
    if (!m_shiftJisValid) {
        return;
    }
    const auto& tables = cp932::detail::GetTables();
    if (m_shiftJisLead == 0) {
        if (byte < 0x80) {
            EndKanaRun();
            return;
        }
        if (IsLeadByte(byte)) {
            EndKanaRun();
            m_shiftJisLead = byte;
            return;
        }
        if (tables.to_unicode[byte] == cp932::detail::kNoChar) {
            m_shiftJisValid = false;
            return;
        }
        FeedKana(byte);
        return;
    }
    const unsigned char lead = m_shiftJisLead;
    m_shiftJisLead = 0;
    const auto code = static_cast<cp932::detail::Code>(lead << 8 | byte);
    if (tables.to_unicode[code] == cp932::detail::kNoChar) {
        m_shiftJisValid = false;
        return;
    }
    // Symbols, full-width letters, kana, Greek and Cyrillic (rows 81-84),
    // and the level-1 kanji (889F-9872).
    if (lead <= 0x84 || (code >= 0x889F && code <= 0x9872)) {
        ++m_ordinary;
        if (m_ordinary > m_hangul + 2) {
            m_ruledOut = true;
        }
    } else {
        ++m_rare;
    }
}

void KoreanCheck::FeedKana(unsigned char byte) {
    if (m_afterStop && IsKanaLetter(byte)) {
        ++m_misspelt;  // a word right after a full stop or comma
    }
    m_afterStop = false;
    if (!IsKanaLetter(byte)) {
        m_afterStop = byte == kStop || byte == kComma;
        m_kana = 0;
        m_kanaBefore = 0;
        return;
    }
    if (!MayFollow(m_kanaBefore, m_kana, byte)) {
        ++m_misspelt;
    }
    m_kanaBefore = m_kana;
    m_kana = byte;
}

void KoreanCheck::EndKanaRun() {
    m_kana = 0;
    m_kanaBefore = 0;
    m_afterStop = false;
}

bool KoreanCheck::IsKorean() const {
    if (!m_cp949Valid || m_ruledOut || m_cp949Lead != 0) {
        return false;
    }
    if (!m_shiftJisValid || m_shiftJisLead != 0) {
        return true;
    }
    if (m_hangul == 0) {
        return false;
    }
    if (m_ordinary > 0) {
        return m_hangul > m_ordinary;
    }
    if (m_rare > 0) {
        return true;
    }
    return m_otherKorean == 0 && m_misspelt > 0;
}

}  // namespace korvel
