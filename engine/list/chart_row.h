// One chart of a list run, as data: where it is, what its header says, its
// clear mark. Every output (the page and any other) is written from rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cache/result_codec.h"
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
// and in the compact bytes the result cache keeps them in (one block, no
// empty texts), since a run holds every row's at once. Copied with its row
// like any value.
class RowDetails {
public:
    RowDetails() = default;
    explicit RowDetails(const ChartDetails& details)
        : RowDetails(EncodeDetails(details, details.missing_files)) {}
    RowDetails(const RowDetails& other)
        : RowDetails(other ? std::string(other.Bytes()) : std::string()) {
        if (!other) {
            m_block.reset();
        }
    }
    RowDetails(RowDetails&&) noexcept = default;
    RowDetails& operator=(const RowDetails& other) {
        if (this != &other) {
            *this = RowDetails(other);
        }
        return *this;
    }
    RowDetails& operator=(RowDetails&&) noexcept = default;

    explicit operator bool() const { return m_block != nullptr; }

    // The details, with their missing files; the row must have them.
    ChartDetails Get() const {
        ChartDetails details;
        DecodeDetails(Bytes(), details, details.missing_files);
        return details;
    }

private:
    // One block: the size of the bytes, then the bytes.
    explicit RowDetails(const std::string& bytes)
        : m_block(std::make_unique<char[]>(sizeof(std::uint32_t) + bytes.size())) {
        const auto size = static_cast<std::uint32_t>(bytes.size());
        std::memcpy(m_block.get(), &size, sizeof size);
        std::copy(bytes.begin(), bytes.end(), m_block.get() + sizeof size);
    }
    std::string_view Bytes() const {
        std::uint32_t size = 0;
        std::memcpy(&size, m_block.get(), sizeof size);
        return std::string_view(m_block.get() + sizeof size, size);
    }

    std::unique_ptr<char[]> m_block;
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
