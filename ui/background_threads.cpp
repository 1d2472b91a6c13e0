/*
 * Starts each task on a std::thread held in a list, then posts the join, the removal and the
 * finishing call to the UI thread.
 */
#include "background_threads.h"

#include <iterator>
#include <utility>

namespace korvel::ui {

BackgroundThreads::BackgroundThreads(PostToUiThread post) : m_post(std::move(post)) {}

BackgroundThreads::~BackgroundThreads() {
    JoinAll();
}

void BackgroundThreads::Run(std::function<void()> work, std::function<void()> finished) {
    m_threads.emplace_back();
    // The node goes in first so the lambda can hold its iterator, which adding or erasing other
    // nodes leaves valid.
    const auto thread = std::prev(m_threads.end());
    *thread = std::thread([this, thread, work = std::move(work), finished = std::move(finished)] {
        work();
        m_post([this, thread, finished] {
            thread->join();  // it has nothing left to do but end
            m_threads.erase(thread);
            finished();
        });
    });
}

void BackgroundThreads::JoinAll() {
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

}  // namespace korvel::ui
