// The code pages through Windows' own converters.
#include <windows.h>

#include "text/code_page_converter.h"

namespace korvel::cp932::detail {

bool DecodeCodePageChar(CodePage page, const char* bytes, std::size_t length, char32_t& ch) {
    const UINT code_page = page == CodePage::kCp949 ? 949 : 936;
    wchar_t unicode[4] = {};
    // Both code pages hold characters of the Basic Multilingual Plane only.
    if (::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                              unicode, 4) != 1) {
        return false;
    }
    ch = unicode[0];
    return true;
}

}  // namespace korvel::cp932::detail
