// The threads a window layer runs long work on.
//
// A thread is joined on the UI thread once its work has returned, through the
// layer's own posting, so nothing ever waits on the UI thread for work still
// running. The layer calls JoinAll before it tears down what posting needs.
#pragma once

#include <functional>
#include <list>
#include <thread>

namespace korvel::ui {

class BackgroundThreads {
public:
    // Runs a task on the UI thread, after those posted before it.
    using PostToUiThread = std::function<void(std::function<void()>)>;

    explicit BackgroundThreads(PostToUiThread post);
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;
    ~BackgroundThreads();

    // Runs `work` on a thread of its own, then `finished` on the UI thread.
    void Run(std::function<void()> work, std::function<void()> finished);
    // Waits for every thread still running. For the layer's teardown: the
    // endings they post after it must never run.
    void JoinAll();

private:
    PostToUiThread m_post;
    std::list<std::thread> m_threads;
};

}  // namespace korvel::ui
