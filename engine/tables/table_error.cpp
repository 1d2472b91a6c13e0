#include "tables/table_error.h"

#include <cstddef>

namespace korvel {

namespace {

// `text` fit for a terminal line: control characters (C0, DEL and C1), which
// a hostile table could send to move the cursor or retitle a window, shown
// as \xNN.
std::string Shown(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            const auto shown_byte = c1 ? static_cast<unsigned char>(text[++i]) : byte;
            shown += "\\x";
            shown += kDigits[shown_byte >> 4];
            shown += kDigits[shown_byte & 0xF];
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace

std::string TableMessage(const std::string& table, const std::string& file,
                         const std::string& place, const std::string& problem) {
    std::string message = "table " + table;
    if (file != table) {
        message += ": " + file;
    }
    if (!place.empty()) {
        message += ": " + place;
    }
    return Shown(message + ": " + problem);
}

TableError::TableError(const std::string& table, const std::string& file, const std::string& place,
                       const std::string& problem)
    : std::runtime_error(TableMessage(table, file, place, problem)) {}

}  // namespace korvel
