/*
 * Validates UTF-8 across chunks while also tracking whether its sequences could be half-width
 * katakana instead. Feed skips ASCII between sequences, checks the bytes beside each sequence for
 * letters, and hands the rest to FeedByte, which tracks how many continuation bytes are due and
 * their range. This state outlives a call, so chunks must come in order. Neither validity nor the
 * katakana reading returns once lost.
 */
#include "text/utf8_check.h"

#include "text/ascii_run.h"

namespace korvel {

namespace {

bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool IsHalfWidthKanaByte(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

}  // namespace

void Utf8Check::Feed(const char* bytes, std::size_t size) {
    // An empty chunk has no last byte to keep and must leave a pending letter check for the next
    // real chunk.
    if (size == 0) {
        return;
    }
    if (m_letterMayFollow) {
        m_letterMayFollow = false;
        if (IsAsciiLetter(static_cast<unsigned char>(bytes[0]))) {
            m_kanaLookalikes = false;
        }
    }
    std::size_t pos = 0;
    while (m_valid && pos < size) {
        if (m_pending == 0) {
            pos += AsciiRun(bytes + pos, size - pos);
            if (pos == size) {
                break;
            }
            if (m_kanaLookalikes) {
                // At the start of a chunk the neighbour is the previous chunk's last byte; the
                // initial 0 is no letter.
                const auto before =
                    pos > 0 ? static_cast<unsigned char>(bytes[pos - 1]) : m_lastByte;
                if (IsAsciiLetter(before)) {
                    m_kanaLookalikes = false;
                }
            }
        }
        FeedByte(static_cast<unsigned char>(bytes[pos++]));
        if (m_pending == 0 && m_kanaLookalikes) {
            // A sequence has just ended.
            if (pos < size) {
                m_kanaLookalikes = !IsAsciiLetter(static_cast<unsigned char>(bytes[pos]));
            } else {
                m_letterMayFollow = true;
            }
        }
    }
    m_lastByte = static_cast<unsigned char>(bytes[size - 1]);
}

void Utf8Check::FeedByte(unsigned char byte) {
    if (m_pending > 0) {
        if (byte < m_low || byte > m_high) {
            m_valid = false;
            return;
        }
        // A lead byte C2-DF already lies in the katakana range, so only the continuation needs
        // testing: D0 B8 passes, C3 80 does not.
        if (!IsHalfWidthKanaByte(byte)) {
            m_kanaLookalikes = false;
        }
        --m_pending;
        // A narrowed range binds only the first continuation byte: after E0 A0, an 80 is allowed
        // again.
        m_low = 0x80;
        m_high = 0xBF;
        return;
    }
    m_multiByte = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
        m_pending = 1;
        return;
    }
    m_kanaLookalikes = false;
    if (byte >= 0xE0 && byte <= 0xEF) {
        m_pending = 2;
        if (byte == 0xE0) {
            m_low = 0xA0;  // no overlong three-byte forms
        } else if (byte == 0xED) {
            m_high = 0x9F;  // no surrogates
        }
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        m_pending = 3;
        if (byte == 0xF0) {
            m_low = 0x90;  // no overlong four-byte forms
        } else if (byte == 0xF4) {
            m_high = 0x8F;  // nothing past U+10FFFF
        }
    } else {
        m_valid = false;
    }
}

}  // namespace korvel
