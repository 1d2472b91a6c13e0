#include "text_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "line_feed_mask.h"

namespace korvel {

namespace {

// Large enough that a typical chart is read in one or two calls, small enough
// to stay in cache while its lines are scanned.
constexpr std::size_t kChunkSize = 64 * 1024;

// DOS end-of-file mark: text editors of the charts' era wrote it after the
// content, and nothing after it is text.
constexpr char kEndOfText = '\x1A';

}  // namespace

// The buffer is left uninitialized: every byte is read into before it is
// looked at, and clearing 64 KiB for each chart would be wasted work.
TextLineReader::TextLineReader(const Text& path)
    : file_(path), buffer_(new char[kChunkSize]), capacity_(kChunkSize) {}

bool TextLineReader::Fill() {
    if (at_end_) {
        return false;
    }
    // Keep the unfinished line, moved to the front, so a line may span any
    // number of chunks. It holds no LF: every byte of it has been scanned.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    scanned_ = end_;
    if (end_ == capacity_) {
        std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t count = file_.Read(buffer_.get() + end_, capacity_ - end_);
    if (count == 0) {
        at_end_ = true;
        return false;
    }
    const char* fresh = buffer_.get() + end_;
    end_ += count;
    if (const void* mark = std::memchr(fresh, kEndOfText, count)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
        at_end_ = true;
    }
    return true;
}

bool TextLineReader::Next(TextView& line) {
    while (line_feeds_ == 0) {
        if (scanned_ == end_) {
            if (Fill()) {
                continue;
            }
            if (begin_ == end_) {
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
    if (length > 0 && start[length - 1] == '\r') {
        --length;
    }
    line = TextView(start, length);
    return true;
}

std::vector<Text> ReadTextLines(const Text& path) {
    TextLineReader reader(path);
    std::vector<Text> lines;
    TextView line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace korvel
