// Where the LF bytes of a block of up to 64 bytes are, as a bit mask.
//
// Charts are mostly short note lines; finding the line ends of a whole block
// at once and then taking them bit by bit costs a few instructions a line,
// where a search call per line costs many times that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORVEL_LINE_FEED_MASK_SSE2 1
#endif

namespace korvel {

inline constexpr std::size_t kLineFeedBlock = 64;

// Bit i is set where `block[i]` is LF, for i < `size` (at most 64).
inline std::uint64_t LineFeedMask(const char* block, std::size_t size) {
#ifdef KORVEL_LINE_FEED_MASK_SSE2
    if (size == kLineFeedBlock) {
        const __m128i lf = _mm_set1_epi8('\n');
        std::uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block) + part);
            const auto bits =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
            mask |= static_cast<std::uint64_t>(bits) << (16 * part);
        }
        return mask;
    }
#endif
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] == '\n') {
            mask |= std::uint64_t{1} << i;
        }
    }
    return mask;
}

// Index of the lowest set bit of non-zero `mask`.
inline unsigned LowestBit(std::uint64_t mask) {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(mask));
#else
    unsigned index = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++index;
    }
    return index;
#endif
}

}  // namespace korvel
