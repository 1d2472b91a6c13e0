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
    // They hold a multi-byte sequence, and every one is two bytes that read
    // as two half-width katakana in Shift_JIS (both in A1-DF) with no ASCII
    // letter right before or after it: what a Shift_JIS text of half-width
    // katakana looks like when it happens to be valid UTF-8 («ﾐｸ», D0 B8,
    // reads as «и»). An accented letter stands inside a word («Pokémon»).
    bool KanaLookalikesOnly() const { return m_multiByte && m_kanaLookalikes; }

private:
    void FeedByte(unsigned char byte);

    bool m_valid = true;
    bool m_multiByte = false;
    bool m_kanaLookalikes = true;
    // The last sequence ended a chunk: the first byte of the next one may be
    // a letter right after it.
    bool m_letterMayFollow = false;
    unsigned char m_lastByte = 0;  // the last byte of the previous chunk
    int m_pending = 0;             // continuation bytes still expected
    // The range of the next continuation byte: narrower than 80-BF right
    // after a lead byte that rules out overlong forms, surrogates or code
    // points past U+10FFFF.
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

}  // namespace korvel
