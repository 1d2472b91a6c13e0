// One chart of a list run, as data: where it is, what its header says, its
// clear mark. Every output (the page and any other) is written from rows.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "charts/chart_details.h"
#include "charts/chart_digest.h"
#include "charts/chart_entry.h"
#include "charts/chart_header.h"

namespace korvel {

enum class ClearMark {
    kNone,        // the run did not look at the clear list
    kCleared,     // "○": a line of the clear list names the chart
    kNotCleared,  // "×"
};

// A row's details where the run was asked for them. Held apart, behind one
// pointer, so that a row without them (the page's) stays as small as it was;
// copied with its row like any value.
class RowDetails {
public:
    RowDetails() = default;
    RowDetails(ChartDetails details)
        : m_details(std::make_unique<ChartDetails>(std::move(details))) {}
    RowDetails(const RowDetails& other)
        : m_details(other ? std::make_unique<ChartDetails>(*other) : nullptr) {}
    RowDetails(RowDetails&&) noexcept = default;
    RowDetails& operator=(const RowDetails& other) {
        m_details = other ? std::make_unique<ChartDetails>(*other) : nullptr;
        return *this;
    }
    RowDetails& operator=(RowDetails&&) noexcept = default;

    explicit operator bool() const { return m_details != nullptr; }
    const ChartDetails& operator*() const { return *m_details; }
    const ChartDetails* operator->() const { return m_details.get(); }

private:
    std::unique_ptr<ChartDetails> m_details;
};

struct ChartRow {
    ChartEntry entry;
    // The four values as read (text, unescaped), which of them the chart
    // lacks, and its encoding.
    ChartHeader header;
    ClearMark clear = ClearMark::kNone;
    std::optional<ChartHashes> hashes;  // where the run was asked for them
    RowDetails details;                 // where the run was asked for them
};

}  // namespace korvel
