// A thread with a small stack, for work that needs little of one (reading
// charts): many of them fit where the address space is limited (ulimit -v),
// and the system may refuse one without the program failing. It sits in the
// fs floor, beside the system's other sides: its Linux side goes through the
// same table of system calls (posix/posix_calls.h), so a test refuses a thread
// as it fails a file call.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace korvel::fs {

class SmallStackThread {
public:
    // Room for the chart reader's deepest calls, with a wide margin (the
    // sanitizers' frames are several times larger).
    static constexpr std::size_t kStackSize = std::size_t{512} << 10;

    SmallStackThread();
    // Waits for a thread still running.
    ~SmallStackThread();
    SmallStackThread(SmallStackThread&& other) noexcept;
    SmallStackThread& operator=(SmallStackThread&& other) = delete;
    SmallStackThread(const SmallStackThread&) = delete;
    SmallStackThread& operator=(const SmallStackThread&) = delete;

    // Starts `work`, which must not throw, on a new thread. False, and
    // nothing started, when the system refuses a thread (too many threads,
    // no memory for its stack).
    bool Start(std::function<void()> work);

    // Waits for the thread to end; returns at once when none was started.
    void Join();

private:
    struct Handle;  // the system's side
    std::unique_ptr<Handle> m_handle;
};

}  // namespace korvel::fs
