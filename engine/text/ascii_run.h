// How many bytes from a position on are ASCII: texts that are mostly ASCII
// (charts are mostly note lines) are passed over a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORVEL_ASCII_RUN_SSE2 1
#endif

namespace korvel {

// The number of bytes from `bytes` on, at most `size`, that are below 0x80.
inline std::size_t AsciiRun(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
#ifdef KORVEL_ASCII_RUN_SSE2
    for (; size - pos >= 16; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        if (_mm_movemask_epi8(block) != 0) {
            break;
        }
    }
#endif
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (; size - pos >= sizeof(std::uint64_t); pos += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + pos, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
    }
    while (pos < size && static_cast<unsigned char>(bytes[pos]) < 0x80) {
        ++pos;
    }
    return pos;
}

}  // namespace korvel
