// The CP932 tables from Windows' own code page 932 converter.
#include <windows.h>

#include "cp932_tables.h"
#include "sjis_text.h"

namespace korvel::cp932::detail {

namespace {

constexpr UINT kCodePage = 932;

Tables Build() {
    Tables tables;
    tables.to_unicode.assign(0x10000, kNoChar);
    tables.round_trip.assign(0x10000, kNoCode);
    for (Code ascii = 0; ascii < 0x80; ++ascii) {
        tables.to_unicode[ascii] = ascii;
        tables.round_trip[ascii] = ascii;
    }
    // Each candidate code is converted to its character and back; only a
    // character that comes back as the same bytes is a round-trip one. Without
    // WC_NO_BEST_FIT_CHARS the way back would turn characters the code page
    // lacks into look-alikes, and those must become references instead.
    auto try_code = [&](Code code, const char* bytes, int length) {
        wchar_t unicode[4] = {};
        if (::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, unicode, 4) !=
            1) {
            return;
        }
        const char32_t ch = unicode[0];
        tables.to_unicode[code] = ch;
        char back[4] = {};
        BOOL used_default = FALSE;
        const int back_length = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, unicode, 1,
                                                      back, 4, nullptr, &used_default);
        if (!used_default && back_length == length && back[0] == bytes[0] &&
            (length == 1 || back[1] == bytes[1])) {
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
