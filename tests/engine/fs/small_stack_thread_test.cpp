// The thread's shell, the same on both systems: work run once per start,
// a start after an end, a join wherever the thread was moved to.
#include "fs/small_stack_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvel::fs {
namespace {

TEST(SmallStackThread, RunsItsWorkAndStartsAgainAfterIt) {
    std::atomic<int> runs{0};
    {
        SmallStackThread thread;
        thread.Join();  // nothing started: returns at once
        ASSERT_TRUE(thread.Start([&] { ++runs; }));
        thread.Join();
        EXPECT_EQ(runs, 1);
        thread.Join();  // ended already
        // A second start waits for nothing and runs the new work.
        ASSERT_TRUE(thread.Start([&] { runs += 10; }));
    }  // joined when destroyed
    EXPECT_EQ(runs, 11);
}

// Threads still running move as a vector grows; each is joined, once, by
// the object it moved to.
TEST(SmallStackThread, AMovedThreadIsJoinedWhereItWent) {
    std::atomic<bool> go{false};
    std::atomic<int> runs{0};
    std::vector<SmallStackThread> threads;
    int started = 0;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back();
        started += threads.back().Start([&] {
            while (!go) {
                std::this_thread::yield();
            }
            ++runs;
        });
    }
    go = true;
    threads.clear();
    EXPECT_EQ(started, 8);
    EXPECT_EQ(runs, started);
}

}  // namespace
}  // namespace korvel::fs
