/*
 * Makes text fit to print on a terminal: engine text becomes UTF-8 first, and its control
 * characters are then spelled out as visible hex escapes.
 */
#include "terminal_text.h"

#include "text/cp932_codec.h"

namespace korvel::cli {

namespace {

// `value` must fit in a byte, as each nibble indexes kHex: 0x1B gives '1' and 'B'.
void AppendEscape(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[value >> 4];
    out += kHex[value & 0xF];
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(out, byte);
        } else if (byte == 0xC2 && pos + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[pos + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[pos + 1]) <= 0x9F) {
            // U+0080-U+009F: CSI (U+009B) alone starts a control sequence on
            // many terminals.
            AppendEscape(out, static_cast<unsigned char>(utf8[++pos]));
        } else {
            // Bytes of longer UTF-8 sequences pass through unchanged.
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string ForTerminal(TextView text) {
    // Converted first: EscapeControls looks for C1 controls in their UTF-8 form, C2 80 to C2 9F.
    return EscapeControls(cp932::ToUtf8ForDisplay(text));
}

std::string ArgumentForMessage(const fs::NativeString& arg) {
    return ForTerminal(fs::PathToText(arg));
}

}  // namespace korvel::cli
