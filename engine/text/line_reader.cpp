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
    const std::size_t count = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
}

TextLineReader::TextLineReader(ByteSource& source) : TextLineReader(source, Options{}) {}

// The buffer is left uninitialized: every byte is read into before it is
// looked at, and clearing 64 KiB for each chart would be wasted work.
TextLineReader::TextLineReader(ByteSource& source, Options options)
    : source_(source), options_(options), buffer_(new char[kChunkSize]), capacity_(kChunkSize) {}

void TextLineReader::DropBom() {
    at_start_ = false;
    if (options_.detect_utf8 &&
        TextView(buffer_.get(), end_).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        bom_ = true;
        begin_ = kUtf8Bom.size();
        scanned_ = begin_;
    }
}

void TextLineReader::SkipOrKeepLongLine() {
    // The unfinished line, at the front of the buffer, is a chunk long. Its
    // leading whitespace goes first: the caller does not want it, and it may
    // be all there is so far.
    std::size_t start = 0;
    while (start < end_ && IsBlankByte(static_cast<unsigned char>(buffer_[start]))) {
        ++start;
    }
    if (start > 0) {
        std::memmove(buffer_.get(), buffer_.get() + start, end_ - start);
        end_ -= start;
    } else if (options_.may_want(TextView(buffer_.get(), end_))) {
        keeping_long_line_ = true;
    } else {
        skipping_ = true;
        end_ = 0;
    }
    scanned_ = end_;
}

bool TextLineReader::Fill() {
    if (at_end_) {
        return false;
    }
    if (skipping_) {
        begin_ = end_ = 0;  // all of it belongs to the refused line
    }
    // Keep the unfinished line, moved to the front, so a line may span any
    // number of chunks. It holds no LF: every byte of it has been scanned.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    scanned_ = end_;
    if (options_.may_want != nullptr && !keeping_long_line_ && end_ >= kChunkSize) {
        SkipOrKeepLongLine();
    }
    if (end_ == capacity_) {
        std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t fresh = end_;
    // At the start, read until a byte-order mark can be told, short reads or not.
    do {
        const std::size_t count = source_.Read(buffer_.get() + end_, capacity_ - end_);
        if (count == 0) {
            at_end_ = true;
            break;
        }
        end_ += count;
    } while (at_start_ && end_ < kUtf8Bom.size());
    if (const void* mark = std::memchr(buffer_.get() + fresh, kEndOfText, end_ - fresh)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
        at_end_ = true;
    }
    if (options_.detect_utf8) {
        utf8_.Feed(buffer_.get() + fresh, end_ - fresh);
    }
    if (at_start_) {
        DropBom();
    }
    return end_ > fresh;
}

bool TextLineReader::Next(TextView& line) {
    for (;;) {
        while (line_feeds_ == 0) {
            if (scanned_ == end_) {
                if (Fill()) {
                    continue;
                }
                if (skipping_ || begin_ == end_) {
                    skipping_ = false;
                    begin_ = end_;
                    return false;
                }
                line = TextView(buffer_.get() + begin_, end_ - begin_);
                begin_ = end_;
                return true;
            }
            const std::size_t size = std::min(kLineFeedBlock, end_ - scanned_);
            line_feeds_ = LineFeedMask(buffer_.get() + scanned_, size);
            mask_base_ = scanned_;
            scanned_ += size;
        }
        const std::size_t line_feed = mask_base_ + LowestBit(line_feeds_);
        line_feeds_ &= line_feeds_ - 1;
        const char* start = buffer_.get() + begin_;
        std::size_t length = line_feed - begin_;
        begin_ = line_feed + 1;
        keeping_long_line_ = false;
        if (skipping_) {
            skipping_ = false;  // the refused line ends here
            continue;
        }
        if (length > 0 && start[length - 1] == '\r') {
            --length;
        }
        line = TextView(start, length);
        return true;
    }
}

}  // namespace korvel
