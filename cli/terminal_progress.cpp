#include "terminal_progress.h"

namespace korvel::cli {

namespace {

// Often enough to see it move, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{100};

}  // namespace

void TerminalProgress::ShowSearch(std::int32_t found) {
    if (m_enabled) {
        Show("searching: " + std::to_string(found));
    }
}

void TerminalProgress::ShowList(std::int32_t done, std::int32_t total) {
    if (m_enabled) {
        Show("listing: " + std::to_string(done) + "/" + std::to_string(total));
    }
}

void TerminalProgress::Show(const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    if (now < m_next) {
        return;
    }
    m_next = now + kInterval;
    std::fprintf(m_out, "\r%s", text.c_str());
    // The text may be shorter than the one it overwrites.
    for (std::size_t i = text.size(); i < m_shownWidth; ++i) {
        std::fputc(' ', m_out);
    }
    if (text.size() > m_shownWidth) {
        m_shownWidth = text.size();
    }
    std::fflush(m_out);
}

void TerminalProgress::Clear() {
    if (!m_enabled || m_shownWidth == 0) {
        return;
    }
    // Plain blanks rather than an escape sequence: every terminal honours them.
    std::fputc('\r', m_out);
    for (std::size_t i = 0; i < m_shownWidth; ++i) {
        std::fputc(' ', m_out);
    }
    std::fputc('\r', m_out);
    std::fflush(m_out);
    m_shownWidth = 0;
    m_next = {};
}

}  // namespace korvel::cli
