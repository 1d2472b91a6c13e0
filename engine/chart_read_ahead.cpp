/*
 * Worker threads read chart headers ahead of the caller, which collects them one by one in entry
 * order. Readers claim ascending indexes, parse without the lock and leave a header or an
 * exception in a ring of kWindow slots. Take empties a slot and moves the window on, which lets
 * waiting readers claim more.
 */
#include "chart_read_ahead.h"

#include <algorithm>
#include <utility>

#include "chart_entry.h"

namespace korvel {

ChartReadAhead::ChartReadAhead(const CChartFinder& finder, unsigned readers)
    : finder_(finder), total_(finder.GetSize()), slots_(kWindow) {
    // No more readers than there are charts, nor more than the window holds.
    const auto count = static_cast<unsigned>(
        std::min<std::int64_t>({std::max(1u, readers), total_, std::int64_t{kWindow}}));
    // A request for 0 readers counts as 1, but a finder without entries starts no thread.
    readers_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            readers_.emplace_back([this] { ReadEntries(); });
        }
    } catch (...) {
        // Threads that did start must be joined before this object goes.
        StopAndJoin();
        throw;
    }
}

ChartReadAhead::~ChartReadAhead() {
    StopAndJoin();
}

void ChartReadAhead::StopAndJoin() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a reader about to wait cannot miss the wake-up; one busy with a
        // chart finishes it first.
        stop_ = true;
    }
    window_moved_.notify_all();
    for (std::thread& reader : readers_) {
        reader.join();
    }
    readers_.clear();
}

void ChartReadAhead::ReadEntries() {
    for (;;) {
        std::int32_t index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            window_moved_.wait(lock, [this] {
                // Keeps claimed, untaken indexes less than kWindow apart, so no two share a slot.
                return stop_ || next_unclaimed_ >= total_ ||
                       next_unclaimed_ - next_taken_ < static_cast<std::int32_t>(kWindow);
            });
            if (stop_ || next_unclaimed_ >= total_) {
                return;
            }
            index = next_unclaimed_++;
        }
        Slot result;
        try {
            const Text entry = finder_.GetAt(index);
            fs::InputFile file(finder_.GetNativePath(index), Text(SplitChartEntry(entry).path));
            result.header = ReadChartHeader(file);
        } catch (...) {
            // A FileError, or memory running out: the run meets it at this entry.
            result.error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Slot& slot = slots_[static_cast<std::size_t>(index) % kWindow];
            slot = std::move(result);
            slot.ready = true;
        }
        slot_ready_.notify_all();
    }
}

// Call with consecutive indexes: a skipped slot stays ready and would pass for the entry kWindow
// later.
ChartHeader ChartReadAhead::Take(std::int32_t index) {
    Slot taken;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = slots_[static_cast<std::size_t>(index) % kWindow];
        slot_ready_.wait(lock, [&slot] { return slot.ready; });
        taken = std::move(slot);
        slot = Slot();
        next_taken_ = index + 1;
    }
    window_moved_.notify_all();
    // Thrown only after the slot is freed, so a failed chart does not stall the readers.
    if (taken.error) {
        std::rethrow_exception(taken.error);
    }
    return std::move(taken.header);
}

}  // namespace korvel
