// Reading a file as text lines.
//
// Lines are split at each LF; a CR directly before the LF is dropped; a last
// line without LF is still delivered; a 0x1A byte ends the content as if the
// file ended there. Lines come untrimmed, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "file_system.h"
#include "sjis_text.h"

namespace korvel {

// Streams the lines of one file, reading it once in chunks.
class TextLineReader {
public:
    // Opens `path`; throws FileError with `path` when it cannot be opened.
    explicit TextLineReader(const Text& path);

    // The next line into `line`, valid until the next call; false after the
    // last line. Throws FileError on a read error.
    bool Next(TextView& line);

private:
    bool Fill();

    fs::InputFile file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;  // start of the unread part of buffer_
    std::size_t end_ = 0;    // end of the valid bytes of buffer_
    bool at_end_ = false;    // the file (or its content before 0x1A) is read
    // The LFs found ahead of begin_ and not yet taken: bit i of
    // line_feeds_ stands for buffer_[mask_base_ + i]. Bytes before
    // scanned_ have been looked at.
    std::uint64_t line_feeds_ = 0;
    std::size_t mask_base_ = 0;
    std::size_t scanned_ = 0;
};

// Every line of `path`; throws FileError as TextLineReader does.
std::vector<Text> ReadTextLines(const Text& path);

}  // namespace korvel
