#include "charts/chart_read_ahead.h"

#include <algorithm>
#include <utility>

namespace korvel {

namespace {

std::size_t SlotOf(std::int32_t index) {
    return static_cast<std::size_t>(index % ChartReadAhead::kWindow);
}

}  // namespace

ChartReadAhead::ChartReadAhead(const CChartFinder& finder, unsigned readers)
    : finder_(finder), total_(finder.GetSize()), slots_(static_cast<std::size_t>(kWindow)) {
    // No more readers than there are batches, nor than the window holds.
    const std::int64_t batches = (std::int64_t{total_} + kBatch - 1) / kBatch;
    const auto count = static_cast<unsigned>(std::min<std::int64_t>(
        {std::max(1u, readers), std::max<std::int64_t>(batches, 1), kWindow / kBatch}));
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
        stop_ = true;
    }
    window_moved_.notify_all();
    for (std::thread& reader : readers_) {
        reader.join();
    }
    readers_.clear();
}

ChartReadAhead::Slot ChartReadAhead::Read(std::int32_t index) const {
    Slot result;
    try {
        const ChartEntry& entry = finder_.GetAt(index);
        fs::InputFile file(entry.native, entry.path);
        result.header = ReadChartHeader(file);
    } catch (...) {
        // A FileError, or memory running out: the run meets it at this entry.
        result.error = std::current_exception();
    }
    result.ready = true;
    return result;
}

void ChartReadAhead::ReadEntries() {
    std::vector<Slot> batch;
    batch.reserve(static_cast<std::size_t>(kBatch));
    for (;;) {
        std::int32_t first = 0;
        std::int32_t end = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            window_moved_.wait(lock, [this] {
                return stop_ || next_unclaimed_ >= total_ ||
                       next_unclaimed_ + kBatch - next_taken_ <= kWindow;
            });
            if (stop_ || next_unclaimed_ >= total_) {
                return;
            }
            first = next_unclaimed_;
            end = std::min(total_, first + kBatch);
            next_unclaimed_ = end;
        }
        batch.clear();
        for (std::int32_t index = first; index < end; ++index) {
            batch.push_back(Read(index));
        }
        bool awaited = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (std::int32_t index = first; index < end; ++index) {
                slots_[SlotOf(index)] = std::move(batch[static_cast<std::size_t>(index - first)]);
            }
            awaited = awaited_ >= first && awaited_ < end;
        }
        // Only the run waits on a slot, and only on the one it takes next.
        if (awaited) {
            slot_ready_.notify_one();
        }
    }
}

ChartHeader ChartReadAhead::Take(std::int32_t index) {
    Slot taken;
    bool batch_done = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = slots_[SlotOf(index)];
        awaited_ = index;
        slot_ready_.wait(lock, [&slot] { return slot.ready; });
        awaited_ = -1;
        taken = std::move(slot);
        slot = Slot();
        next_taken_ = index + 1;
        batch_done = next_taken_ % kBatch == 0;
    }
    // Room for a whole batch came free: one reader can go on. Waking them all
    // would send every other one back to sleep.
    if (batch_done) {
        window_moved_.notify_one();
    }
    if (taken.error) {
        std::rethrow_exception(taken.error);
    }
    return std::move(taken.header);
}

}  // namespace korvel
