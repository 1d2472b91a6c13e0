#include "terminal_progress.h"

namespace korvel::cli {

void TerminalProgress::Show(std::int32_t done, std::int32_t total) {
    if (!enabled_) {
        return;
    }
    const std::string text = std::to_string(done) + "/" + std::to_string(total);
    std::fprintf(out_, "\r%s", text.c_str());
    // Counts only grow, but the text may have been cleared in between.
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
}

}  // namespace korvel::cli
