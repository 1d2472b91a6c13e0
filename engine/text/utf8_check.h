// Tells, a chunk at a time, whether bytes are valid UTF-8.
#pragma once

#include <cstddef>

namespace korvel {

class Utf8Check {
public:
    // Looks at the next `size` bytes; a sequence may be split across calls.
    void Feed(const char* bytes, std::size_t size);

    // The bytes fed so far are valid UTF-8 and leave no sequence unfinished.
    bool Valid() const { return m_valid && m_pending == 0; }
    // They can still be the start of valid UTF-8.
    bool StillPossible() const { return m_valid; }
    // They hold at least one multi-byte sequence.
    bool HasMultiByte() const { return m_multiByte; }

private:
    void FeedByte(unsigned char byte);

    bool m_valid = true;
    bool m_multiByte = false;
    int m_pending = 0;  // continuation bytes still expected
    // The range of the next continuation byte: narrower than 80-BF right
    // after a lead byte that rules out overlong forms, surrogates or code
    // points past U+10FFFF.
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

}  // namespace korvel
