// The Windows side of SystemThread: _beginthreadex with the stack reserved
// at its size, not merely committed.
#include "fs/system_thread.h"

#include <process.h>
#include <windows.h>

#include <cstdint>

namespace korvel::fs {

namespace {

unsigned __stdcall Run(void* thread_data) {
    auto* const entry = static_cast<std::pair<SystemThread::Entry, void*>*>(thread_data);
    entry->first(entry->second);
    return 0;
}

}  // namespace

bool SystemThread::Start(Entry entry, void* argument, std::size_t stack_size) {
    m_start = {entry, argument};
    const std::uintptr_t thread =
        ::_beginthreadex(nullptr, static_cast<unsigned>(stack_size), Run, &m_start,
                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    m_thread = reinterpret_cast<void*>(thread);
    return m_thread != nullptr;
}

void SystemThread::Join() {
    ::WaitForSingleObject(m_thread, INFINITE);
    ::CloseHandle(m_thread);
    m_thread = nullptr;
}

}  // namespace korvel::fs
