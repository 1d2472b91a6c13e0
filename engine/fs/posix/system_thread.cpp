// The Linux side of SmallStackThread: a POSIX thread with its stack size set.
#include "fs/small_stack_thread.h"

#include <pthread.h>

#include <utility>

#include "fs/posix/posix_calls.h"

namespace korvel::fs {

struct SmallStackThread::Handle {
    std::function<void()> work;
    pthread_t thread{};
    bool running = false;

    static void* Run(void* handle) {
        static_cast<Handle*>(handle)->work();
        return nullptr;
    }
};

SmallStackThread::SmallStackThread() = default;

SmallStackThread::~SmallStackThread() {
    Join();
}

SmallStackThread::SmallStackThread(SmallStackThread&& other) noexcept
    : m_handle(std::move(other.m_handle)) {}

bool SmallStackThread::Start(std::function<void()> work) {
    Join();
    if (!m_handle) {
        m_handle = std::make_unique<Handle>();
    }
    m_handle->work = std::move(work);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const bool sized = ::pthread_attr_setstacksize(&attributes, kStackSize) == 0;
    m_handle->running = sized && posix::Calls().pthread_create(&m_handle->thread, &attributes,
                                                               Handle::Run, m_handle.get()) == 0;
    ::pthread_attr_destroy(&attributes);
    return m_handle->running;
}

void SmallStackThread::Join() {
    if (m_handle && m_handle->running) {
        ::pthread_join(m_handle->thread, nullptr);
        m_handle->running = false;
    }
}

}  // namespace korvel::fs
