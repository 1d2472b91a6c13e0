/*
 * Fills the CP932 tables in both directions by running candidate codes through the given
 * converter. Both start out holding only the no-character marks, so a code the converter refuses
 * needs no further handling.
 */
#include "text/cp932_tables.h"

#include "text/sjis_text.h"

namespace korvel::cp932::detail {

Tables BuildTables(SystemConverter& converter) {
    Tables tables;
    tables.to_unicode.assign(0x10000, kNoChar);
    tables.round_trip.assign(0x10000, kNoCode);
    // Set without asking the converter, so these bytes map to themselves whatever the platform
    // makes of them.
    for (Code ascii = 0; ascii < 0x80; ++ascii) {
        tables.to_unicode[ascii] = ascii;
        tables.round_trip[ascii] = ascii;
    }
    const auto try_code = [&](Code code, const char* bytes, std::size_t length) {
        char32_t ch = kNoChar;
        if (!converter.Decode(bytes, length, ch)) {
            return;
        }
        tables.to_unicode[code] = ch;
        // to_unicode is already filled at this point, so a code that fails this test can still be
        // read but gets no round_trip entry.
        if (ch < 0x10000 && converter.EncodesAs(ch, bytes, length)) {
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

}  // namespace korvel::cp932::detail
