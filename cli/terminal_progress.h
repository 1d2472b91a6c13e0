// Progress of a long list run on a terminal: "\r" + charts done/total,
// overwritten in place and wiped before anything else is written there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace korvel::cli {

class TerminalProgress {
public:
    // Shows nothing unless `enabled` (the stream is a terminal).
    TerminalProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
    ~TerminalProgress() { Clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(std::int32_t done, std::int32_t total);

    // Blanks the progress text and returns to the start of the line.
    void Clear();

private:
    std::FILE* out_;
    bool enabled_;
    std::size_t shown_width_ = 0;  // columns of the progress text on screen
};

}  // namespace korvel::cli
