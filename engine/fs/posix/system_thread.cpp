// The Linux side of SystemThread: a POSIX thread with its stack size set,
// created through the system-call table so that a test can refuse it.
#include "fs/system_thread.h"

#include <pthread.h>

#include "fs/posix/posix_calls.h"

namespace korvel::fs {

namespace {

void* Run(void* thread_data) {
    auto* const entry = static_cast<std::pair<SystemThread::Entry, void*>*>(thread_data);
    entry->first(entry->second);
    return nullptr;
}

}  // namespace

bool SystemThread::Start(Entry entry, void* argument, std::size_t stack_size) {
    m_start = {entry, argument};
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const bool started = ::pthread_attr_setstacksize(&attributes, stack_size) == 0 &&
                         posix::Calls().pthread_create(&m_thread, &attributes, Run, &m_start) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
}

void SystemThread::Join() {
    ::pthread_join(m_thread, nullptr);
}

}  // namespace korvel::fs
