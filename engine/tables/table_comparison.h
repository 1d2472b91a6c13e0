// A collection against the difficulty tables its player plays: which entries
// of each table a chart of the collection is, and where those charts are.
//
// An entry is owned when a chart has the entry's MD5 over all its bytes, or,
// for an entry with only a SHA-256, that SHA-256 (the digests compare as
// bytes, so the case of a table's hex does not matter). Every chart with it
// is listed: copies in two places are both where the entry is. An entry with
// neither digest is never owned and is counted apart. A course's charts are
// its MD5 list where it has one, else its SHA-256 list.
//
// The collection is every chart under the folder: every subfolder, every
// chart format, whatever a list of it would show (CollectionSearchOptions,
// CollectionListOptions). Its digests are put in hash maps once, so each
// entry of any number of tables costs one lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "charts/chart_digest.h"
#include "list/chart_row.h"
#include "list/list_run.h"
#include "list/search_run.h"
#include "tables/difficulty_table.h"

namespace korvel {

// The search that finds a collection: every subfolder, every chart format.
SearchOptions CollectionSearchOptions();

// The list run that reads a collection's digests: from the result cache
// where `use_cache` and a chart's were kept, else from the chart's bytes.
ListOptions CollectionListOptions(bool use_cache);

// Hashes a digest by its leading bytes: a digest's bytes are already spread.
struct DigestHash {
    template <std::size_t Bytes>
    std::size_t operator()(const HexDigest<Bytes>& digest) const;
};

// The charts of a collection by their digests. It refers to the rows it was
// made of, which must outlive it.
class CollectionIndex {
public:
    // Rows without digests are left out: they can own nothing.
    explicit CollectionIndex(const std::vector<ChartRow>& rows);

    // The indexes in the rows of the charts that are `entry`, in row order;
    // none for an entry with no hash.
    std::vector<std::uint32_t> ChartsOf(const TableEntry& entry) const;
    bool Has(const HexDigest<16>& md5) const { return m_byMd5.count(md5) != 0; }
    bool Has(const HexDigest<32>& sha256) const { return m_bySha256.count(sha256) != 0; }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // The chart a chain starts with, and after each chart the next of the
    // same digest: copies cost no allocation of their own.
    std::unordered_map<HexDigest<16>, std::uint32_t, DigestHash> m_byMd5;
    std::unordered_map<HexDigest<32>, std::uint32_t, DigestHash> m_bySha256;
    std::vector<std::uint32_t> m_nextMd5;
    std::vector<std::uint32_t> m_nextSha256;
};

struct CourseComparison {
    std::string name;
    std::size_t owned = 0;
    std::size_t total = 0;
    std::vector<std::string> missing;  // the digests of its charts not owned, lower-case hex
};

// One table against the collection.
struct TableComparison {
    // For each entry of the table, in its order: the rows that are it.
    std::vector<std::vector<std::uint32_t>> charts;
    std::size_t owned = 0;    // entries with at least one chart
    std::size_t no_hash = 0;  // entries with neither digest
    std::vector<CourseComparison> courses;
};

TableComparison CompareTable(const DifficultyTable& table, const CollectionIndex& collection);

}  // namespace korvel
