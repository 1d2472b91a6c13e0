#include "charts/chart_read_ahead.h"

#include <algorithm>
#include <utility>

#include "fs/file_error.h"

namespace korvel {

namespace {

std::size_t SlotOf(std::int32_t index) {
    return static_cast<std::size_t>(index % ChartReadAhead::kWindow);
}

}  // namespace

ChartReadAhead::ChartReadAhead(const std::vector<ChartEntry>& entries,
                               std::vector<std::int32_t> to_read, unsigned readers,
                               ReadingWants wants)
    : ChartReadAhead([&entries](std::size_t index) -> const ChartEntry& { return entries[index]; },
                     std::move(to_read), readers, wants) {}

ChartReadAhead::ChartReadAhead(EntryAt entry_at, std::vector<std::int32_t> to_read,
                               unsigned readers, ReadingWants wants)
    : m_entryAt(std::move(entry_at)),
      m_toRead(std::move(to_read)),
      m_total(static_cast<std::int32_t>(m_toRead.size())),
      m_wants(wants),
      m_slots(static_cast<std::size_t>(kWindow)) {
    // No more readers than there are batches, nor than the window holds.
    const std::int64_t batches = (std::int64_t{m_total} + kBatch - 1) / kBatch;
    const auto count = static_cast<unsigned>(std::min<std::int64_t>(
        {std::max(1u, readers), std::max<std::int64_t>(batches, 1), kWindow / kBatch}));
    m_readers.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            fs::SmallStackThread reader;
            if (!reader.Start([this] { ReadEntries(); })) {
                break;  // the system gives no more: go on with those it gave
            }
            m_readers.push_back(std::move(reader));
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
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_windowMoved.notify_all();
    m_chartClosed.notify_all();
    for (fs::SmallStackThread& reader : m_readers) {
        reader.Join();
    }
    m_readers.clear();
}

ChartReadAhead::Slot ChartReadAhead::Read(std::int32_t index) {
    for (;;) {
        const std::uint64_t seen = m_readsDone.load();
        Slot result;
        bool short_of_descriptors = false;
        ++m_reading;
        try {
            const auto entry = static_cast<std::size_t>(m_toRead[static_cast<std::size_t>(index)]);
            result.reading = ReadChartAt(m_entryAt(entry), m_wants);
        } catch (const FileError& error) {
            short_of_descriptors = error.cause() == FileError::Cause::kTooManyOpenFiles;
            result.error = std::current_exception();
        } catch (...) {
            // Memory running out: the run meets it at this entry.
            result.error = std::current_exception();
        }
        --m_reading;
        ++m_readsDone;
        if (m_waitingForChart.load() > 0) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_chartClosed.notify_all();
        }
        if (!short_of_descriptors || !WaitForAClosedChart(seen)) {
            result.ready = true;
            return result;
        }
    }
}

bool ChartReadAhead::WaitForAClosedChart(std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waitingForChart;
    // A read done since this one began closed its chart: try again. With
    // none under way, no descriptor will come free by waiting.
    m_chartClosed.wait(
        lock, [&] { return m_stop || m_readsDone.load() != seen + 1 || m_reading.load() == 0; });
    --m_waitingForChart;
    return !m_stop && m_readsDone.load() != seen + 1;
}

void ChartReadAhead::ReadEntries() {
    std::vector<Slot> batch;
    batch.reserve(static_cast<std::size_t>(kBatch));
    for (;;) {
        std::int32_t first = 0;
        std::int32_t end = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_windowMoved.wait(lock, [this] {
                return m_stop || m_nextUnclaimed >= m_total ||
                       m_nextUnclaimed + kBatch - m_nextTaken <= kWindow;
            });
            if (m_stop || m_nextUnclaimed >= m_total) {
                return;
            }
            first = m_nextUnclaimed;
            end = std::min(m_total, first + kBatch);
            m_nextUnclaimed = end;
        }
        batch.clear();
        for (std::int32_t index = first; index < end; ++index) {
            batch.push_back(Read(index));
        }
        bool awaited = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (std::int32_t index = first; index < end; ++index) {
                m_slots[SlotOf(index)] = std::move(batch[static_cast<std::size_t>(index - first)]);
            }
            awaited = m_awaited >= first && m_awaited < end;
        }
        // Only the run waits on a slot, and only on the one it takes next.
        if (awaited) {
            m_slotReady.notify_one();
        }
    }
}

ChartReading ChartReadAhead::Take(std::int32_t index) {
    if (m_readers.empty()) {
        Slot read = Read(index);
        if (read.error) {
            std::rethrow_exception(read.error);
        }
        return std::move(read.reading);
    }
    Slot taken;
    bool batch_done = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Slot& slot = m_slots[SlotOf(index)];
        m_awaited = index;
        m_slotReady.wait(lock, [&slot] { return slot.ready; });
        m_awaited = -1;
        taken = std::move(slot);
        slot = Slot();
        m_nextTaken = index + 1;
        batch_done = m_nextTaken % kBatch == 0;
    }
    // Room for a whole batch came free: one reader can go on. Waking them all
    // would send every other one back to sleep.
    if (batch_done) {
        m_windowMoved.notify_one();
    }
    if (taken.error) {
        std::rethrow_exception(taken.error);
    }
    return std::move(taken.reading);
}

}  // namespace korvel
