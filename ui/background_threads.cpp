#include "background_threads.h"

#include <iterator>
#include <utility>

namespace korvel::ui {

BackgroundThreads::BackgroundThreads(PostToUiThread post) : post_(std::move(post)) {}

BackgroundThreads::~BackgroundThreads() {
    JoinAll();
}

void BackgroundThreads::Run(std::function<void()> work, std::function<void()> finished) {
    threads_.emplace_back();
    const auto thread = std::prev(threads_.end());
    *thread = std::thread([this, thread, work = std::move(work), finished = std::move(finished)] {
        work();
        post_([this, thread, finished] {
            thread->join();  // it has nothing left to do but end
            threads_.erase(thread);
            finished();
        });
    });
}

void BackgroundThreads::JoinAll() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

}  // namespace korvel::ui
