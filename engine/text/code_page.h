// Reading bytes of the other legacy code pages that charts and names come in:
// Korean (CP949, which Korean editors save as "EUC-KR") and Chinese (GBK).
//
// Conversion goes through the platform's own converter (glibc iconv on
// Linux, code pages 949 and 936 on Windows), one character at a time, so a
// byte that forms no character costs only itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/sjis_text.h"

namespace korvel::cp932 {

enum class CodePage { kCp949, kGbk };

// How a byte string reads in a code page.
struct CodePageText {
    // The CP932 text by the rule of FromUtf8 (Hangul and whatever else CP932
    // lacks as "&#N;"); a byte that forms no character is "&#65533;".
    Text text;
    // How many bytes formed no character.
    std::size_t stray_bytes = 0;
};

// `bytes` read in `page`.
CodePageText FromCodePage(CodePage page, std::string_view bytes);

// `bytes` read in `page`, in UTF-8: each byte that forms no character is
// U+FFFD, and `stray_bytes` (where given) gets their number.
std::string Utf8FromCodePage(CodePage page, std::string_view bytes,
                             std::size_t* stray_bytes = nullptr);

}  // namespace korvel::cp932
