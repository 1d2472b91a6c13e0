// The code pages through glibc iconv.
#include <iconv.h>

#include <array>
#include <cerrno>

#include "text/code_page_converter.h"
#include "text/converter_missing.h"

namespace korvel::cp932::detail {

namespace {

// One iconv descriptor from a code page to UTF-32LE. A descriptor keeps
// state and must not be shared between threads: each thread has its own.
class Decoder {
public:
    // Throws ConverterMissing where the platform has no converter from
    // `from`: every character of it would otherwise read as none, and the
    // run say nothing of it.
    explicit Decoder(const char* from) : m_cd(iconv_open("UTF-32LE", from)) {
        if (!Usable()) {
            throw ConverterMissing(from, "UTF-32LE", errno);
        }
    }
    ~Decoder() { iconv_close(m_cd); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool Decode(const char* bytes, std::size_t length, char32_t& ch) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::array<char, 8> out{};
        char* in_ptr = const_cast<char*>(bytes);
        char* out_ptr = out.data();
        std::size_t in_left = length;
        std::size_t out_left = out.size();
        if (iconv(m_cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
            in_left != 0 || out.size() - out_left != 4) {
            return false;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(out.data());
        ch = static_cast<char32_t>(b[0]) | static_cast<char32_t>(b[1]) << 8 |
             static_cast<char32_t>(b[2]) << 16 | static_cast<char32_t>(b[3]) << 24;
        return true;
    }

private:
    bool Usable() const {
        // iconv_open's failure value is (iconv_t)-1, a pointer made of an integer.
        return m_cd != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    }

    iconv_t m_cd;
};

}  // namespace

bool DecodeCodePageChar(CodePage page, const char* bytes, std::size_t length, char32_t& ch) {
    if (page == CodePage::kCp949) {
        thread_local Decoder cp949("CP949");
        return cp949.Decode(bytes, length, ch);
    }
    thread_local Decoder gbk("GBK");
    return gbk.Decode(bytes, length, ch);
}

}  // namespace korvel::cp932::detail
