/*
 * Start puts the work in a heap-allocated Handle and passes its address to Handle::Run, which
 * calls the work on the new thread. The running flag tells Join whether there is a thread to wait
 * for.
 */
#include "fs/small_stack_thread.h"

#include <utility>

#include "fs/system_thread.h"

namespace korvel::fs {

// On the heap, so that the thread's view of it stays put when the
// SmallStackThread moves.
struct SmallStackThread::Handle {
    std::function<void()> work;
    SystemThread thread;
    bool running = false;

    static void Run(void* handle) { static_cast<Handle*>(handle)->work(); }
};

SmallStackThread::SmallStackThread() = default;

SmallStackThread::~SmallStackThread() {
    Join();
}

SmallStackThread::SmallStackThread(SmallStackThread&& other) noexcept
    : m_handle(std::move(other.m_handle)) {}

bool SmallStackThread::Start(std::function<void()> work) {
    // An earlier thread may still be executing the stored work, so it must end before that is
    // replaced.
    Join();
    if (!m_handle) {
        m_handle = std::make_unique<Handle>();
    }
    m_handle->work = std::move(work);
    m_handle->running = m_handle->thread.Start(Handle::Run, m_handle.get(), kStackSize);
    return m_handle->running;
}

void SmallStackThread::Join() {
    if (m_handle && m_handle->running) {
        m_handle->thread.Join();
        m_handle->running = false;
    }
}

}  // namespace korvel::fs
