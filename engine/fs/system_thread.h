// A bare thread of the system with a stack of a given size, for
// SmallStackThread: the one thing its two sides do differently. Internal to
// the fs floor; posix/ and win32/ define it.
#pragma once

#include <cstddef>
#include <utility>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace korvel::fs {

class SystemThread {
public:
    using Entry = void (*)(void* argument);

    // Starts `entry(argument)` on a new thread whose stack is `stack_size`
    // bytes, reserved whole. False, and nothing started, when the system
    // refuses a thread. The object must stay where it is until Join.
    bool Start(Entry entry, void* argument, std::size_t stack_size);

    // Waits for the thread Start started to end, and lets it go.
    void Join();

private:
    std::pair<Entry, void*> m_start{nullptr, nullptr};  // what the thread runs
#ifdef _WIN32
    void* m_thread = nullptr;  // a HANDLE
#else
    pthread_t m_thread{};
#endif
};

}  // namespace korvel::fs
