#include "text/code_page.h"

#include <string>

#include "text/code_page_converter.h"
#include "text/cp932_codec.h"

namespace korvel::cp932 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string Utf8FromCodePage(CodePage page, std::string_view bytes, std::size_t* stray_bytes) {
    // Both code pages keep ASCII as it is and write every other character as
    // a lead byte (0x81-0xFE) and one more byte; a lone byte that the pair
    // does not take is tried on its own, as the converter may know it.
    std::size_t stray = 0;
    std::string utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte < 0x80) {
            utf8.push_back(static_cast<char>(byte));
            ++pos;
            continue;
        }
        char32_t ch = 0;
        if (pos + 1 < bytes.size() && detail::DecodeCodePageChar(page, &bytes[pos], 2, ch)) {
            pos += 2;
        } else if (detail::DecodeCodePageChar(page, &bytes[pos], 1, ch)) {
            ++pos;
        } else {
            ch = kReplacement;
            ++stray;
            ++pos;
        }
        AppendUtf8(utf8, ch);
    }
    if (stray_bytes != nullptr) {
        *stray_bytes = stray;
    }
    return utf8;
}

CodePageText FromCodePage(CodePage page, std::string_view bytes) {
    CodePageText result;
    result.text = FromUtf8Literal(Utf8FromCodePage(page, bytes, &result.stray_bytes));
    return result;
}

}  // namespace korvel::cp932
