#include "text/utf8_check.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORVEL_UTF8_CHECK_SSE2 1
#endif

namespace korvel {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The number of bytes from `bytes` on, at most `size`, that are ASCII: charts
// are mostly note lines, passed over a block at a time.
std::size_t AsciiRun(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
#ifdef KORVEL_UTF8_CHECK_SSE2
    for (; size - pos >= 16; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        if (_mm_movemask_epi8(block) != 0) {
            return pos;
        }
    }
#endif
    for (; size - pos >= sizeof(std::uint64_t); pos += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + pos, sizeof word);
        if ((word & kHighBits) != 0) {
            return pos;
        }
    }
    return pos;
}

}  // namespace

void Utf8Check::Feed(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
    while (m_valid && pos < size) {
        if (m_pending == 0) {
            pos += AsciiRun(bytes + pos, size - pos);
            if (pos == size) {
                break;
            }
        }
        FeedByte(static_cast<unsigned char>(bytes[pos++]));
    }
}

void Utf8Check::FeedByte(unsigned char byte) {
    if (m_pending > 0) {
        if (byte < m_low || byte > m_high) {
            m_valid = false;
            return;
        }
        --m_pending;
        m_low = 0x80;
        m_high = 0xBF;
        return;
    }
    if (byte < 0x80) {
        return;
    }
    m_multiByte = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
        m_pending = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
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
