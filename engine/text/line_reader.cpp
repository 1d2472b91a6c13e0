#include "text/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/line_feed_mask.h"

namespace korvel {

namespace {

// Large enough that a typical chart is read in one or two calls, small enough
// to stay in cache while its lines are scanned.
constexpr std::size_t kChunkSize = std::size_t{64} * 1024;

// DOS end-of-file mark: text editors of the charts' era wrote it after the
// content, and nothing after it is text.
constexpr char kEndOfText = '\x1A';

constexpr TextView kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::size_t MemorySource::Read(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, m_bytes.size());
    std::memcpy(buffer, m_bytes.data(), count);
    m_bytes.remove_prefix(count);
    return count;
}

TextLineReader::TextLineReader(ByteSource& source) : TextLineReader(source, Options{}) {}

// The buffer is left uninitialized: every byte is read into before it is
// looked at, and clearing 64 KiB for each chart would be wasted work.
TextLineReader::TextLineReader(ByteSource& source, Options options)
    : m_source(source), m_options(options), m_buffer(new char[kChunkSize]), m_capacity(kChunkSize) {
    if (m_options.key_letters != nullptr) {
        for (const char* letter = m_options.key_letters; *letter != '\0'; ++letter) {
            m_keyLetter[static_cast<unsigned char>(*letter)] = true;
        }
    }
}

void TextLineReader::DropBom() {
    m_atStart = false;
    if (m_options.detect_utf8 &&
        TextView(m_buffer.get(), m_end).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        m_bom = true;
        m_begin = kUtf8Bom.size();
        m_scanned = m_begin;
    }
}

void TextLineReader::SkipOrKeepLongLine() {
    // The unfinished line, at the front of the buffer, is a chunk long. Its
    // leading whitespace goes first: the caller does not want it, and it may
    // be all there is so far.
    std::size_t start = 0;
    while (start < m_end && IsBlankByte(static_cast<unsigned char>(m_buffer[start]))) {
        ++start;
    }
    if (start > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + start, m_end - start);
        m_end -= start;
    } else if (m_options.may_want(TextView(m_buffer.get(), m_end))) {
        m_keepingLongLine = true;
    } else {
        m_skipping = true;
        m_end = 0;
    }
    m_scanned = m_end;
}

bool TextLineReader::Fill() {
    if (m_atEnd) {
        return false;
    }
    if (m_skipping) {
        m_begin = m_end = 0;  // all of it belongs to the refused line
    }
    // Keep the unfinished line, moved to the front, so a line may span any
    // number of chunks. It holds no LF: every byte of it has been scanned.
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    m_scanned = m_end;
    if (m_options.may_want != nullptr && !m_keepingLongLine && m_end >= kChunkSize) {
        SkipOrKeepLongLine();
    }
    if (m_end == m_capacity) {
        std::unique_ptr<char[]> larger(new char[m_capacity * 2]);
        std::memcpy(larger.get(), m_buffer.get(), m_end);
        m_buffer = std::move(larger);
        m_capacity *= 2;
    }
    const std::size_t fresh = m_end;
    // At the start, read until a byte-order mark can be told, short reads or not.
    do {
        const std::size_t count = m_source.Read(m_buffer.get() + m_end, m_capacity - m_end);
        if (count == 0) {
            m_atEnd = true;
            break;
        }
        m_end += count;
    } while (m_atStart && m_end < kUtf8Bom.size());
    if (const void* mark = std::memchr(m_buffer.get() + fresh, kEndOfText, m_end - fresh)) {
        m_end = static_cast<std::size_t>(static_cast<const char*>(mark) - m_buffer.get());
        m_atEnd = true;
    }
    if (m_options.detect_utf8) {
        m_utf8.Feed(m_buffer.get() + fresh, m_end - fresh);
    }
    if (m_options.detect_korean) {
        m_korean.Feed(m_buffer.get() + fresh, m_end - fresh);
    }
    if (m_atStart) {
        DropBom();
    }
    return m_end > fresh;
}

bool TextLineReader::GiveCutLine(TextView& line) {
    line = TextView(m_buffer.get() + m_begin, m_options.longest_line);
    m_begin = m_end;
    m_keepingLongLine = false;
    m_skipping = true;
    m_lineCut = true;
    return true;
}

bool TextLineReader::Next(TextView& line) {
    m_lineCut = false;
    for (;;) {
        while (m_lineFeeds == 0) {
            if (m_scanned == m_end) {
                if (m_keepingLongLine && m_options.longest_line != 0 &&
                    m_end - m_begin > m_options.longest_line) {
                    return GiveCutLine(line);
                }
                if (Fill()) {
                    continue;
                }
                if (m_skipping || m_begin == m_end) {
                    m_skipping = false;
                    m_begin = m_end;
                    return false;
                }
                line = TextView(m_buffer.get() + m_begin, m_end - m_begin);
                m_begin = m_end;
                return true;
            }
            const std::size_t size = std::min(kLineFeedBlock, m_end - m_scanned);
            m_lineFeeds = LineFeedMask(m_buffer.get() + m_scanned, size);
            m_maskBase = m_scanned;
            m_scanned += size;
        }
        const std::size_t line_feed = m_maskBase + LowestBit(m_lineFeeds);
        m_lineFeeds &= m_lineFeeds - 1;
        const char* start = m_buffer.get() + m_begin;
        std::size_t length = line_feed - m_begin;
        m_begin = line_feed + 1;
        const bool long_line = m_keepingLongLine;
        m_keepingLongLine = false;
        if (m_skipping) {
            m_skipping = false;  // the refused line ends here
            continue;
        }
        if (m_options.key_letters != nullptr && length > 0 &&
            !IsBlankByte(static_cast<unsigned char>(start[0])) &&
            (start[0] != '#' || length < 2 || !m_keyLetter[static_cast<unsigned char>(start[1])])) {
            continue;
        }
        // Cut the same wherever its line feed turned up.
        if (long_line && m_options.longest_line != 0 && length > m_options.longest_line) {
            line = TextView(start, m_options.longest_line);
            m_lineCut = true;
            return true;
        }
        if (length > 0 && start[length - 1] == '\r') {
            --length;
        }
        line = TextView(start, length);
        return true;
    }
}

}  // namespace korvel
