// Reading the charts of a list run ahead, on several threads.
//
// A list run takes the charts strictly in entry order, but reading them one
// after another leaves the disk idle between requests and the second core
// idle throughout. Here `readers` threads each claim the next batch of
// kBatch entries not yet claimed, open each chart, read its header
// (chart_header.h; with its digests where asked, chart_reading.h) and leave the results in slots of
// a ring of kWindow; the run takes the results in entry order, waiting where one is not ready. A
// batch is handed over whole: the run, faster than the readers when the
// charts are in the cache, then sleeps and wakes once a batch, not once a
// chart. A reader claims a batch only while it lies within kWindow of the
// entry the run waits for, so memory holds at most kWindow headers and
// `readers` chunk buffers, whatever the charts' size. A chart that fails
// leaves its FileError in its slot, and the run meets it exactly where a
// one-by-one reading would. Plain threads with blocking reads work the same
// on every system.
//
// The run adapts to what the system gives: readers have small stacks, and
// when the system refuses a thread the run goes on with the readers it has,
// down to reading each chart on the run's own thread when it has none. A
// reader that finds no descriptor left waits until another reader has closed
// its chart and tries again; only when no other reader holds one is the
// shortage the chart's FileError.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "charts/chart_entry.h"
#include "charts/chart_reading.h"
#include "fs/small_stack_thread.h"

namespace korvel {

class ChartReadAhead {
public:
    using EntryAt = std::function<const ChartEntry&(std::size_t index)>;
    static constexpr std::int32_t kBatch = 8;
    static constexpr std::int32_t kWindow = 256;

    // Starts up to `readers` threads on the entries of `entries` at
    // `to_read` (indexes, in the order they are taken); `entries` must
    // neither change nor go away while this object lives. As many threads as
    // the system gives, none when it gives none. Each chart is read with what
    // `wants` asks for (ReadChartAt).
    ChartReadAhead(const std::vector<ChartEntry>& entries, std::vector<std::int32_t> to_read,
                   unsigned readers, ReadingWants wants = {});
    // The same with the entries where `entry_at` finds them (by index): a
    // caller that keeps them in its own records. An entry is looked at only
    // until its reading is taken.
    ChartReadAhead(EntryAt entry_at, std::vector<std::int32_t> to_read, unsigned readers,
                   ReadingWants wants = {});

    // Stops the readers and waits for them: a read under way is finished.
    ~ChartReadAhead();
    ChartReadAhead(const ChartReadAhead&) = delete;
    ChartReadAhead& operator=(const ChartReadAhead&) = delete;

    // What was read of the entry at `position` of `to_read`,
    // waiting until it is read. They are taken once each, in order from 0.
    // Throws the FileError its reading raised. Without readers, the entry is
    // read here.
    ChartReading Take(std::int32_t position);

    // How many reader threads the system gave.
    std::size_t Readers() const { return m_readers.size(); }

private:
    struct Slot {
        bool ready = false;
        ChartReading reading;
        std::exception_ptr error;
    };

    void ReadEntries();
    Slot Read(std::int32_t index);
    bool WaitForAClosedChart(std::uint64_t seen);
    void StopAndJoin();

    const EntryAt m_entryAt;
    const std::vector<std::int32_t> m_toRead;
    const std::int32_t m_total;
    const ReadingWants m_wants;
    std::mutex m_mutex;
    std::condition_variable m_slotReady;    // a batch the run waits for is in
    std::condition_variable m_windowMoved;  // the run took a slot, or m_stop
    std::vector<Slot> m_slots;
    std::int32_t m_nextUnclaimed = 0;
    std::int32_t m_nextTaken = 0;
    std::int32_t m_awaited = -1;  // the entry the run waits for, -1 while it does not wait
    bool m_stop = false;
    std::vector<fs::SmallStackThread> m_readers;
    // Reads under way, reads done, and readers waiting for one to be done:
    // how a reader short of descriptors tells whether waiting can help.
    std::atomic<std::int32_t> m_reading{0};
    std::atomic<std::uint64_t> m_readsDone{0};
    std::atomic<std::int32_t> m_waitingForChart{0};
    std::condition_variable m_chartClosed;
};

}  // namespace korvel
