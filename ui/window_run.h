// WindowRun: the one piece of long work a window runs at a time, off the
// window's thread. What the work throws comes back to the window's thread;
// its progress shows there, newest first, with never a post waiting behind
// another the window has not taken yet; and the window asks it to stop (its
// 中止 button, or its close box, which also closes the window once the run
// has ended).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

#include "text/sjis_text.h"
#include "window_layer.h"

namespace korvel::ui {

class WindowRun {
public:
    explicit WindowRun(WindowLayer& layer) : m_layer(layer) {}
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // Starts `work` on a thread of its own. While it runs, `show` shows on
    // the window's thread each progress text passed to Progress; once it has
    // ended, `finished` runs there with what it threw (null when nothing).
    void Start(std::function<void()> work, std::function<void(const Text&)> show,
               std::function<void(const std::exception_ptr& failure)> finished);

    // On the run's thread: `text` for the window to show. False once the run
    // is to stop, which it does at its next step.
    bool Progress(const Text& text);

    bool IsRunning() const { return m_running; }
    // The run is to stop at its next step.
    void Stop() { m_stop = true; }
    // The run is to stop, and the window to close once it has ended.
    void StopAndClose() {
        m_stop = true;
        m_closeAfter = true;
    }
    bool StopAsked() const { return m_stop; }
    bool CloseAsked() const { return m_closeAfter; }

private:
    WindowLayer& m_layer;
    bool m_running = false;
    bool m_closeAfter = false;
    std::atomic<bool> m_stop{false};
    std::function<void(const Text&)> m_show;
    // The newest progress text, and whether a post to show it is under way.
    std::mutex m_progressMutex;
    Text m_progressText;
    bool m_progressPosted = false;
};

}  // namespace korvel::ui
