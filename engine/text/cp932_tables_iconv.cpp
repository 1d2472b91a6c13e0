#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "text/converter_missing.h"
#include "text/cp932_tables.h"

namespace korvel::cp932::detail {

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        // iconv_open's failure value is (iconv_t)-1, a pointer made of an integer.
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            throw ConverterMissing(from, to, errno);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; the number of output bytes, or 0 when the input is
    // not entirely convertible.
    std::size_t Convert(const char* in, std::size_t in_size, char* out, std::size_t out_size) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in_ptr = const_cast<char*>(in);
        char* out_ptr = out;
        std::size_t in_left = in_size;
        std::size_t out_left = out_size;
        if (iconv(m_cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
            in_left != 0) {
            return 0;
        }
        return out_size - out_left;
    }

private:
    iconv_t m_cd;
};

char32_t DecodeUtf32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<char32_t>(b[0]) | static_cast<char32_t>(b[1]) << 8 |
           static_cast<char32_t>(b[2]) << 16 | static_cast<char32_t>(b[3]) << 24;
}

void EncodeUtf32(char32_t ch, char* bytes) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(ch >> (8 * i) & 0xFF);
    }
}

// glibc iconv's CP932.
class IconvConverter : public SystemConverter {
public:
    bool Decode(const char* bytes, std::size_t length, char32_t& ch) override {
        std::array<char, 16> unicode{};
        if (m_decode.Convert(bytes, length, unicode.data(), unicode.size()) != 4) {
            return false;
        }
        ch = DecodeUtf32(unicode.data());
        return true;
    }
    bool EncodesAs(char32_t ch, const char* bytes, std::size_t length) override {
        std::array<char, 4> unicode{};
        EncodeUtf32(ch, unicode.data());
        std::array<char, 16> back{};
        return m_encode.Convert(unicode.data(), unicode.size(), back.data(), back.size()) ==
                   length &&
               std::memcmp(back.data(), bytes, length) == 0;
    }

private:
    Converter m_decode{"UTF-32LE", "CP932"};
    Converter m_encode{"CP932", "UTF-32LE"};
};

}  // namespace

// Never destroyed: freeing them at exit would cost a large run the time of
// sorting out every small block it freed before.
const Tables& GetTables() {
    static const Tables& tables = *new Tables([] {
        IconvConverter converter;
        return BuildTables(converter);
    }());
    return tables;
}

}  // namespace korvel::cp932::detail
