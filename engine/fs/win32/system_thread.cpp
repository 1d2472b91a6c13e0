// The Windows side of SmallStackThread: _beginthreadex with the stack
// reserved at its size, not merely committed.
#include "fs/small_stack_thread.h"

#include <process.h>
#include <windows.h>

#include <cstdint>
#include <utility>

namespace korvel::fs {

struct SmallStackThread::Handle {
    std::function<void()> work;
    HANDLE thread = nullptr;

    static unsigned __stdcall Run(void* handle) {
        static_cast<Handle*>(handle)->work();
        return 0;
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
    const std::uintptr_t thread =
        ::_beginthreadex(nullptr, static_cast<unsigned>(kStackSize), Handle::Run, m_handle.get(),
                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    m_handle->thread = reinterpret_cast<HANDLE>(thread);
    return m_handle->thread != nullptr;
}

void SmallStackThread::Join() {
    if (m_handle && m_handle->thread != nullptr) {
        ::WaitForSingleObject(m_handle->thread, INFINITE);
        ::CloseHandle(m_handle->thread);
        m_handle->thread = nullptr;
    }
}

}  // namespace korvel::fs
