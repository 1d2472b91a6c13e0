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
#include "text/sjis_text.h"
#include "text/utf8_check.h"

namespace korvel {

// Bytes held in memory, as a source of lines.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(TextView bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t size) override;

private:
    TextView bytes_;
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
    };

    // Reads from `source`, which must outlive the reader.
    explicit TextLineReader(ByteSource& source);
    TextLineReader(ByteSource& source, Options options);

    // The next line into `line`, valid until the next call; false after the
    // last line. Throws FileError on a read error.
    bool Next(TextView& line);

    // With detect_utf8, once Next has returned false: the content began with
    // a byte-order mark, or it is valid UTF-8 as a whole and holds at least
    // one multi-byte sequence.
    bool IsUtf8() const { return bom_ || (utf8_.Valid() && utf8_.HasMultiByte()); }
    // With detect_utf8: the content may still turn out to be UTF-8.
    bool MayBeUtf8() const { return bom_ || utf8_.StillPossible(); }

private:
    bool Fill();
    void DropBom();
    void SkipOrKeepLongLine();

    ByteSource& source_;
    Options options_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;           // start of the unread part of buffer_
    std::size_t end_ = 0;             // end of the valid bytes of buffer_
    bool at_end_ = false;             // the source (or its content before 0x1A) is read
    bool at_start_ = true;            // nothing has been read yet
    bool skipping_ = false;           // dropping the rest of a refused long line
    bool keeping_long_line_ = false;  // the current line is long and wanted
    // The LFs found ahead of begin_ and not yet taken: bit i of
    // line_feeds_ stands for buffer_[mask_base_ + i]. Bytes before
    // scanned_ have been looked at.
    std::uint64_t line_feeds_ = 0;
    std::size_t mask_base_ = 0;
    std::size_t scanned_ = 0;
    bool bom_ = false;
    Utf8Check utf8_;
};

}  // namespace korvel
