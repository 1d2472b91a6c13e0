// Progress of a long run on a terminal: one short ASCII line ("\r" + text),
// overwritten in place, at most a few times a second, and wiped before
// anything else is written there.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvel::cli {

class TerminalProgress {
public:
    // Shows nothing unless `enabled` (the stream is a terminal).
    TerminalProgress(std::FILE* out, bool enabled) : m_out(out), m_enabled(enabled) {}
    ~TerminalProgress() { Clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // "searching: <found>".
    void ShowSearch(std::int32_t found);
    // "listing: <done>/<total>".
    void ShowList(std::int32_t done, std::int32_t total);

    // Blanks the progress text and returns to the start of the line.
    void Clear();

private:
    void Show(const std::string& text);

    std::FILE* m_out;
    bool m_enabled;
    std::size_t m_shownWidth = 0;                  // columns of the progress text on screen
    std::chrono::steady_clock::time_point m_next;  // no update before this
};

}  // namespace korvel::cli
