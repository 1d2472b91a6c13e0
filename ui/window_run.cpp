/*
 * Runs work on the layer's background thread and brings its exception and progress back to the UI
 * thread. Progress overwrites one mutex-guarded text, which a posted task takes and shows.
 */
#include "window_run.h"

#include <memory>
#include <utility>

namespace korvel::ui {

void WindowRun::Start(std::function<void()> work, std::function<void(const Text&)> show,
                      std::function<void(const std::exception_ptr& failure)> finished) {
    m_running = true;
    m_stop = false;
    m_show = std::move(show);
    // Shared because both lambdas outlive this call; `work` has returned before `finished` reads
    // it.
    auto failure = std::make_shared<std::exception_ptr>();
    m_layer.RunInBackground(
        [failure, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                *failure = std::current_exception();
            }
        },
        [this, failure, finished = std::move(finished)] {
            // Cleared first, so `finished` already sees IsRunning() false.
            m_running = false;
            finished(*failure);
        });
}

bool WindowRun::Progress(const Text& text) {
    if (m_stop) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(m_progressMutex);
        m_progressText = text;
        // Three texts before the posted task runs make one post, which shows the third.
        if (m_progressPosted) {
            return true;
        }
        m_progressPosted = true;
    }
    m_layer.PostToUiThread([this] {
        Text newest;
        {
            const std::lock_guard<std::mutex> lock(m_progressMutex);
            newest = std::move(m_progressText);
            // Cleared under the same lock that takes the text, so the next text posts anew.
            m_progressPosted = false;
        }
        // A text posted before the run ended shows nothing after it.
        if (m_running) {
            m_show(newest);
        }
    });
    return true;
}

}  // namespace korvel::ui
