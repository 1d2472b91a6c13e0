#include "terminal_progress.h"

namespace korvel::cli {

namespace {

// Often enough to see it move, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{100};

}  // namespace

void TerminalProgress::ShowSearch(std::int32_t found) {
    if (enabled_) {
        Show("searching: " + std::to_string(found));
    }
}

void TerminalProgress::ShowList(std::int32_t done, std::int32_t total) {
    if (enabled_) {
        Show("listing: " + std::to_string(done) + "/" + std::to_string(total));
    }
}

void TerminalProgress::Show(const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) {
        return;
    }
    next_ = now + kInterval;
    std::fprintf(out_, "\r%s", text.c_str());
    // The text may be shorter than the one it overwrites.
    for (std::size_t i = text.size(); i < shown_width_; ++i) {
        std::fputc(' ', out_);
    }
    if (text.size() > shown_width_) {
        shown_width_ = text.size();
    }
    std::fflush(out_);
}

void TerminalProgress::Clear() {
    if (!enabled_ || shown_width_ == 0) {
        return;
    }
    // Plain blanks rather than an escape sequence: every terminal honours them.
    std::fputc('\r', out_);
    for (std::size_t i = 0; i < shown_width_; ++i) {
        std::fputc(' ', out_);
    }
    std::fputc('\r', out_);
    std::fflush(out_);
    shown_width_ = 0;
    next_ = {};
}

}  // namespace korvel::cli
