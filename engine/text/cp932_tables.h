// The CP932 character tables behind cp932_codec.cpp, built once from the
// platform's own converter (glibc iconv on Linux, code page 932 on Windows).
#pragma once

#include <cstddef>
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

// The system's own CP932 converter, as the tables are built from it.
class SystemConverter {
public:
    virtual ~SystemConverter() = default;
    // The character `length` (1 or 2) CP932 bytes stand for; false when they
    // stand for none.
    virtual bool Decode(const char* bytes, std::size_t length, char32_t& ch) = 0;
    // True when the converter writes `ch` as exactly those bytes.
    virtual bool EncodesAs(char32_t ch, const char* bytes, std::size_t length) = 0;
};

// The tables of every CP932 code, each tried through `converter` there and
// back: only a character that comes back as the same bytes is a round-trip
// one. Checking the way back, not the absence of an error, matters:
// converters map some characters one way only, turn others into look-alikes,
// and drop a few without saying so.
Tables BuildTables(SystemConverter& converter);

}  // namespace korvel::cp932::detail
