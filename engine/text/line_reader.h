// Reading text lines.
//
// Lines are split at each LF; a CR directly before the LF is dropped; a last
// line without LF is still delivered; a 0x1A byte ends the content as if the
// file ended there. Lines come untrimmed, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/byte_source.h"
#include "text/korean_check.h"
#include "text/sjis_text.h"
#include "text/utf8_check.h"

namespace korvel {

// Bytes held in memory, as a source of lines.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(TextView bytes) : m_bytes(bytes) {}
    std::size_t Read(char* buffer, std::size_t size) override;

private:
    TextView m_bytes;
};

// Streams the lines of a source, reading it once in chunks.
class TextLineReader {
public:
    struct Options {
        // Where set, a line that outgrows a chunk is held only if it may be
        // wanted: `may_want` sees a chunk of it from its first byte that is
        // not whitespace, and a line it refuses is skipped unread. Leading
        // whitespace of such a line is dropped as it comes, so the line may
        // come without some of it. No line then takes more memory than a
        // chunk unless it is wanted.
        bool (*may_want)(TextView line_start) = nullptr;
        // Tell the content's encoding (IsUtf8): a UTF-8 byte-order mark at
        // the start is then dropped, not part of the first line.
        bool detect_utf8 = false;
        // With detect_utf8, also tell Korean from Shift_JIS (IsKorean).
        bool detect_korean = false;
        // Where set, Next passes over every line that begins neither with
        // whitespace nor with "#" and one of these letters: lines that can
        // hold no key, such as the note lines that make up most of a chart,
        // cost no more than finding their ends.
        const char* key_letters = nullptr;
        // With may_want, where not 0: a wanted line that outgrows a chunk
        // and is longer than this many bytes (its CR included) comes cut to
        // its first `longest_line` bytes (LineWasCut), the rest of it skipped
        // unread. No line then takes more memory than about twice the larger
        // of the two.
        std::size_t longest_line = 0;
    };

    // Reads from `source`, which must outlive the reader.
    explicit TextLineReader(ByteSource& source);
    TextLineReader(ByteSource& source, Options options);

    // The next line into `line`, valid until the next call; false after the
    // last line. Throws FileError on a read error.
    bool Next(TextView& line);

    // The line Next gave last is only the first part of a longer one
    // (Options::longest_line).
    bool LineWasCut() const { return m_lineCut; }

    // With detect_utf8, once Next has returned false: the content began with
    // a byte-order mark, or it is valid UTF-8 as a whole and holds at least
    // one multi-byte sequence, unless all of them are what half-width
    // katakana in Shift_JIS look like (Utf8Check::KanaLookalikesOnly).
    bool IsUtf8() const {
        return m_bom || (m_utf8.Valid() && m_utf8.HasMultiByte() && !m_utf8.KanaLookalikesOnly());
    }
    // With detect_utf8: the content may still turn out to be UTF-8.
    bool MayBeUtf8() const { return m_bom || m_utf8.StillPossible(); }
    // With detect_korean, once Next has returned false: the content is not
    // UTF-8 and it is Korean (text/korean_check.h).
    bool IsKorean() const { return !IsUtf8() && m_korean.IsKorean(); }
    // With detect_korean: the content may still turn out to be Korean.
    bool MayBeKorean() const { return !m_bom && m_korean.StillPossible(); }

private:
    bool Fill();
    void DropBom();
    void SkipOrKeepLongLine();
    bool GiveCutLine(TextView& line);

    ByteSource& m_source;
    Options m_options;
    bool m_keyLetter[256] = {};  // of key_letters
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity;
    std::size_t m_begin = 0;         // start of the unread part of m_buffer
    std::size_t m_end = 0;           // end of the valid bytes of m_buffer
    bool m_atEnd = false;            // the source (or its content before 0x1A) is read
    bool m_atStart = true;           // nothing has been read yet
    bool m_skipping = false;         // dropping the rest of a refused long line
    bool m_keepingLongLine = false;  // the current line is long and wanted
    bool m_lineCut = false;          // the line given last was cut
    // The LFs found ahead of m_begin and not yet taken: bit i of
    // m_lineFeeds stands for m_buffer[m_maskBase + i]. Bytes before
    // m_scanned have been looked at.
    std::uint64_t m_lineFeeds = 0;
    std::size_t m_maskBase = 0;
    std::size_t m_scanned = 0;
    bool m_bom = false;
    Utf8Check m_utf8;
    KoreanCheck m_korean;
};

}  // namespace korvel
