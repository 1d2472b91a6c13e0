#include <iconv.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "cp932_tables.h"
#include "sjis_text.h"

namespace korvel::cp932::detail {

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open's failure value is (iconv_t)-1, a pointer made of an integer.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error("iconv cannot convert between CP932 and UTF-32LE");
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; the number of output bytes, or 0 when the input is
    // not entirely convertible.
    std::size_t Convert(const char* in, std::size_t in_size, char* out, std::size_t out_size) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in_ptr = const_cast<char*>(in);
        char* out_ptr = out;
        std::size_t in_left = in_size;
        std::size_t out_left = out_size;
        if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
            in_left != 0) {
            return 0;
        }
        return out_size - out_left;
    }

private:
    iconv_t cd_;
};

char32_t DecodeUtf32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<char32_t>(b[0]) | static_cast<char32_t>(b[1]) << 8 |
           static_cast<char32_t>(b[2]) << 16 | static_cast<char32_t>(b[3]) << 24;
}

Tables Build() {
    Tables tables;
    tables.to_unicode.assign(0x10000, kNoChar);
    tables.round_trip.assign(0x10000, kNoCode);
    for (Code ascii = 0; ascii < 0x80; ++ascii) {
        tables.to_unicode[ascii] = ascii;
        tables.round_trip[ascii] = ascii;
    }

    Converter decode("UTF-32LE", "CP932");
    Converter encode("CP932", "UTF-32LE");
    // Each candidate code is converted to its character and back; only a
    // character that comes back as the same bytes is a round-trip one. Checking
    // the way back, not the absence of an error, matters: the converter maps
    // some characters one way only, and drops a few without reporting it.
    auto try_code = [&](Code code, const char* bytes, std::size_t length) {
        std::array<char, 16> unicode{};
        if (decode.Convert(bytes, length, unicode.data(), unicode.size()) != 4) {
            return;
        }
        const char32_t ch = DecodeUtf32(unicode.data());
        tables.to_unicode[code] = ch;
        std::array<char, 16> back{};
        if (ch < 0x10000 && encode.Convert(unicode.data(), 4, back.data(), back.size()) == length &&
            std::memcmp(back.data(), bytes, length) == 0) {
            tables.round_trip[ch] = code;
        }
    };
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        if (!IsLeadByte(static_cast<unsigned char>(byte))) {
            const char bytes[1] = {static_cast<char>(byte)};
            try_code(static_cast<Code>(byte), bytes, 1);
        }
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) {
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            try_code(static_cast<Code>(lead << 8 | trail), bytes, 2);
        }
    }
    return tables;
}

}  // namespace

const Tables& GetTables() {
    static const Tables tables = Build();
    return tables;
}

}  // namespace korvel::cp932::detail
