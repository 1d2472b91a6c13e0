#include "utf8_check.h"

#include <cstdint>
#include <cstring>

namespace korvel {

namespace {

// Charts are mostly ASCII: eight bytes without a high bit are passed at once.
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

}  // namespace

void Utf8Check::Feed(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
    while (valid_ && pos < size) {
        if (pending_ == 0 && size - pos >= sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, bytes + pos, sizeof word);
            if ((word & kHighBits) == 0) {
                pos += sizeof word;
                continue;
            }
        }
        FeedByte(static_cast<unsigned char>(bytes[pos++]));
    }
}

void Utf8Check::FeedByte(unsigned char byte) {
    if (pending_ > 0) {
        if (byte < low_ || byte > high_) {
            valid_ = false;
            return;
        }
        --pending_;
        low_ = 0x80;
        high_ = 0xBF;
        return;
    }
    if (byte < 0x80) {
        return;
    }
    multi_byte_ = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
        pending_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        pending_ = 2;
        if (byte == 0xE0) {
            low_ = 0xA0;  // no overlong three-byte forms
        } else if (byte == 0xED) {
            high_ = 0x9F;  // no surrogates
        }
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        pending_ = 3;
        if (byte == 0xF0) {
            low_ = 0x90;  // no overlong four-byte forms
        } else if (byte == 0xF4) {
            high_ = 0x8F;  // nothing past U+10FFFF
        }
    } else {
        valid_ = false;
    }
}

}  // namespace korvel
