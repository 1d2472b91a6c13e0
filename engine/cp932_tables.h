// The CP932 character tables behind cp932_codec.cpp, built once from the
// platform's own converter (glibc iconv on Linux, code page 932 on Windows).
#pragma once

#include <cstdint>
#include <vector>

namespace korvel::cp932::detail {

// A CP932 code: a one-byte character's byte, or lead byte * 256 + trail byte.
using Code = std::uint16_t;
inline constexpr Code kNoCode = 0xFFFF;
inline constexpr char32_t kNoChar = 0xFFFFFFFF;

struct Tables {
    // The character of every code, kNoChar where the code is none.
    std::vector<char32_t> to_unicode;
    // For every code point of the Basic Multilingual Plane, the code whose
    // character it is and which converts back to it, kNoCode where there is
    // none. ASCII maps to itself.
    std::vector<Code> round_trip;
};

const Tables& GetTables();

}  // namespace korvel::cp932::detail
