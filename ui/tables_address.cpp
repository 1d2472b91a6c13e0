#include "tables_address.h"

#include <cctype>
#include <string_view>

namespace korvel::ui {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only `text` is lowered, so `prefix` must be given in lower case. The cast is needed
        // because tolower must not get a negative value.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsOpenableAddress(const std::string& address) {
    std::size_t scheme = 0;
    if (StartsWithIgnoringCase(address, "http://")) {
        scheme = 7;
    } else if (StartsWithIgnoringCase(address, "https://")) {
        scheme = 8;
    } else {
        return false;
    }
    if (address.size() == scheme) {
        return false;
    }
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace korvel::ui
