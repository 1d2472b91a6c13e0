/*
 * Searches, trims, case-folds and parses Shift_JIS byte strings. The second byte of a pair can
 * have the value of an ASCII character, so the character searches, TrimRight and the case
 * functions walk forward from the start of the text in steps of CharLength. Positions come back as
 * signed byte offsets, which Mid accepts, treating a negative one such as kNotFound as 0. The
 * trims return views into the caller's bytes, while Mid, ToUpper and ToLower build new strings.
 */
#include "text/sjis_text.h"

#include <climits>

namespace korvel {

namespace {

unsigned char Byte(TextView text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

// The sign is tested before the cast: a negative position made unsigned would be huge and clamp to
// the length, not to 0.
std::size_t Clamp(Pos n, std::size_t length) {
    if (n <= 0) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(n);
    return count < length ? count : length;
}

// The full-width Latin letters Ａ-Ｚ are 82 60-82 79, ａ-ｚ are 82 81-82 9A.
constexpr unsigned char kFullWidthLead = 0x82;
constexpr unsigned char kFullWidthUpperFirst = 0x60;
constexpr unsigned char kFullWidthUpperLast = 0x79;
constexpr unsigned char kFullWidthLowerFirst = 0x81;
constexpr unsigned char kFullWidthLowerLast = 0x9A;
// 0x81 - 0x60 is 0x21, one more than the ASCII distance, so the two kinds of letter need separate
// offsets.
constexpr unsigned char kFullWidthCaseDistance = kFullWidthLowerFirst - kFullWidthUpperFirst;

// Folds the character at `pos` of `text` to upper case in place and returns
// its length.
std::size_t UpperChar(Text& text, std::size_t pos) {
    // A length of 2 guarantees that the byte at pos + 1 exists, so the full-width branch can read
    // it unchecked.
    const std::size_t length = CharLength(text, pos);
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    if (length == 1) {
        if (bytes[pos] >= 'a' && bytes[pos] <= 'z') {
            bytes[pos] = static_cast<unsigned char>(bytes[pos] - ('a' - 'A'));
        }
    } else if (bytes[pos] == kFullWidthLead && bytes[pos + 1] >= kFullWidthLowerFirst &&
               bytes[pos + 1] <= kFullWidthLowerLast) {
        bytes[pos + 1] = static_cast<unsigned char>(bytes[pos + 1] - kFullWidthCaseDistance);
    }
    return length;
}

std::size_t LowerChar(Text& text, std::size_t pos) {
    const std::size_t length = CharLength(text, pos);
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    if (length == 1) {
        if (bytes[pos] >= 'A' && bytes[pos] <= 'Z') {
            bytes[pos] = static_cast<unsigned char>(bytes[pos] + ('a' - 'A'));
        }
    } else if (bytes[pos] == kFullWidthLead && bytes[pos + 1] >= kFullWidthUpperFirst &&
               bytes[pos + 1] <= kFullWidthUpperLast) {
        bytes[pos + 1] = static_cast<unsigned char>(bytes[pos + 1] + kFullWidthCaseDistance);
    }
    return length;
}

}  // namespace

// `pos` must be below the text's size, and must itself be a character start for the answer to mean
// anything.
std::size_t CharLength(TextView text, std::size_t pos) {
    return IsLeadByte(Byte(text, pos)) && pos + 1 < text.size() ? 2 : 1;
}

Pos FindChar(TextView text, char c) {
    for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
        // The length test keeps a `c` in the lead byte range from matching the first half of a
        // pair. In 83 5C 5C, a search for 5C gives 2, since the walk steps over the one at 1.
        if (text[pos] == c && CharLength(text, pos) == 1) {
            return static_cast<Pos>(pos);
        }
    }
    return kNotFound;
}

// Walks the whole text forward, because a byte met from the end does not show whether it is a
// second byte.
Pos FindLastChar(TextView text, char c) {
    Pos found = kNotFound;
    for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
        if (text[pos] == c && CharLength(text, pos) == 1) {
            found = static_cast<Pos>(pos);
        }
    }
    return found;
}

Pos FindText(TextView text, TextView needle) {
    if (needle.empty()) {
        return 0;
    }
    // Look for the bytes first, then check that the hit starts a character:
    // most texts hold no lead byte before the hit, so this stays a fast search.
    std::size_t char_start = 0;
    for (std::size_t hit = text.find(needle); hit != TextView::npos;
         hit = text.find(needle, hit + 1)) {
        // `char_start` only moves forward, so all hits together cost one walk. For 41 in 83 41 41,
        // the hit at 1 is passed over as the walk lands on 2, and the next hit, at 2, is returned.
        while (char_start < hit) {
            char_start += CharLength(text, char_start);
        }
        if (char_start == hit) {
            return static_cast<Pos>(hit);
        }
    }
    return kNotFound;
}

Text Mid(TextView text, Pos from) {
    return Text(text.substr(Clamp(from, text.size())));
}

TextView TrimLeft(TextView text) {
    std::size_t pos = 0;
    // Plain byte steps suffice here, as no whitespace byte is a lead byte.
    while (pos < text.size() && IsBlankByte(Byte(text, pos))) {
        ++pos;
    }
    return text.substr(pos);
}

TextView TrimRight(TextView text) {
    std::size_t end = 0;  // end of the last character that is not whitespace
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CharLength(text, pos);
        // Whitespace inside the text is kept because a later character moves `end` past it: "a b
        // " ends at 3.
        if (length == 2 || !IsBlankByte(Byte(text, pos))) {
            end = pos + length;
        }
        pos += length;
    }
    return text.substr(0, end);
}

void MakeUpper(Text& text) {
    for (std::size_t pos = 0; pos < text.size();) {
        pos += UpperChar(text, pos);
    }
}

Text ToUpper(TextView text) {
    Text result(text);
    MakeUpper(result);
    return result;
}

Text ToLower(TextView text) {
    Text result(text);
    for (std::size_t pos = 0; pos < result.size();) {
        pos += LowerChar(result, pos);
    }
    return result;
}

bool StartsWith(TextView a, TextView b, std::size_t n) {
    return a.substr(0, n) == b.substr(0, n);
}

std::int32_t ParseInt(TextView text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlankByte(Byte(text, pos))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Further digits are consumed but no longer added once the value is past 2^31, so it stays
        // below 2^35 and cannot overflow however long the number is.
        if (value <= std::int64_t{INT32_MAX} + 1) {
            value = value * 10 + (text[pos] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    // Clamping follows the sign, so "-2147483648" is kept exactly while "2147483648" becomes
    // 2147483647.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

Text FormatInt(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace korvel
