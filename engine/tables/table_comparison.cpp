/*
 * Matches difficulty table entries and courses to the charts of a collection by digest.
 * CollectionIndex is built once from the rows and then serves CompareTable for each table. Its
 * maps give the first row with a digest, and the parallel next arrays lead from there to further
 * copies. Results are row indexes, so they have meaning only with the same, unchanged rows.
 */
#include "tables/table_comparison.h"

#include <cstring>
#include <type_traits>

namespace korvel {

namespace {

// Follows the chain of charts that starts at `first`.
std::vector<std::uint32_t> Chain(std::uint32_t first, const std::vector<std::uint32_t>& next,
                                 std::uint32_t none) {
    std::vector<std::uint32_t> charts;
    // `none` marks the end of a chain; since Link points each row at a later one, the walk cannot
    // loop.
    for (std::uint32_t chart = first; chart != none; chart = next[chart]) {
        charts.push_back(chart);
    }
    return charts;
}

// Puts chart `index` at the head of the chain of `digest`: the rows are taken
// last first, so each chain ends up in row order.
template <typename Digest, typename Map>
void Link(const Digest& digest, std::uint32_t index, Map& first, std::vector<std::uint32_t>& next) {
    // emplace leaves an existing head alone and returns it, so the old head must be saved in
    // `next` before it is overwritten. With rows 2 and 5 alike, 5 comes first, then next[2] = 5
    // and the head becomes 2, giving the chain 2, 5.
    const auto [at, made] = first.emplace(digest, index);
    if (!made) {
        next[index] = at->second;
        at->second = index;
    }
}

template <std::size_t Bytes>
void CompareCourseCharts(const std::vector<HexDigest<Bytes>>& charts,
                         const CollectionIndex& collection, CourseComparison& course) {
    // A digest listed twice counts twice, and owned plus the size of missing equals total.
    course.total = charts.size();
    for (const HexDigest<Bytes>& digest : charts) {
        if (!digest.empty() && collection.Has(digest)) {
            ++course.owned;
        } else {
            course.missing.push_back(digest.str());
        }
    }
}

}  // namespace

template <std::size_t Bytes>
std::size_t DigestHash::operator()(const HexDigest<Bytes>& digest) const {
    // The digest's bytes lead its object (checked below for the sizes used).
    static_assert(std::is_trivially_copyable_v<HexDigest<Bytes>> &&
                  std::is_standard_layout_v<HexDigest<Bytes>>);
    static_assert(Bytes >= sizeof(std::size_t));
    std::size_t hash = 0;
    // Copying avoids the alignment and aliasing trouble of reading through a cast pointer. The
    // value depends on the machine's byte order, so it suits in-memory maps, not storage.
    std::memcpy(&hash, &digest, sizeof hash);
    return hash;
}

// The template's body is in this source file, so the two sizes used elsewhere must be instantiated
// here; another size would not link.
template std::size_t DigestHash::operator()(const HexDigest<16>&) const;
template std::size_t DigestHash::operator()(const HexDigest<32>&) const;

SearchOptions CollectionSearchOptions() {
    SearchOptions options;
    options.subfolders = true;
    options.all_formats = true;
    return options;
}

ListOptions CollectionListOptions(bool use_cache) {
    ListOptions options;
    // Without digests the rows would be skipped by CollectionIndex and nothing would be owned.
    options.hashes = true;
    options.use_cache = use_cache;
    options.trust_listed_identities = true;
    return options;
}

CollectionIndex::CollectionIndex(const std::vector<ChartRow>& rows)
    : m_nextMd5(rows.size(), kNone), m_nextSha256(rows.size(), kNone) {
    m_byMd5.reserve(rows.size());
    m_bySha256.reserve(rows.size());
    // Counts down without an unsigned wrap: three rows are visited as 2, 1, 0. Link relies on this
    // order.
    for (std::size_t i = rows.size(); i-- > 0;) {
        const std::optional<ChartHashes>& hashes = rows[i].hashes;
        if (!hashes) {
            continue;
        }
        const auto index = static_cast<std::uint32_t>(i);
        if (!hashes->md5.empty()) {
            Link(hashes->md5, index, m_byMd5, m_nextMd5);
        }
        if (!hashes->sha256.empty()) {
            Link(hashes->sha256, index, m_bySha256, m_nextSha256);
        }
    }
}

std::vector<std::uint32_t> CollectionIndex::ChartsOf(const TableEntry& entry) const {
    // An MD5 decides alone: when it is not found, the entry's SHA-256 is not tried.
    if (!entry.md5.empty()) {
        const auto found = m_byMd5.find(entry.md5);
        return found == m_byMd5.end() ? std::vector<std::uint32_t>()
                                      : Chain(found->second, m_nextMd5, kNone);
    }
    if (!entry.sha256.empty()) {
        const auto found = m_bySha256.find(entry.sha256);
        return found == m_bySha256.end() ? std::vector<std::uint32_t>()
                                         : Chain(found->second, m_nextSha256, kNone);
    }
    return {};
}

TableComparison CompareTable(const DifficultyTable& table, const CollectionIndex& collection) {
    TableComparison comparison;
    comparison.charts.reserve(table.entries.size());
    for (const TableEntry& entry : table.entries) {
        comparison.charts.push_back(collection.ChartsOf(entry));
        // An entry with a digest but no chart is in neither count: of 10 entries with 6 owned and
        // 1 without a hash, 3 are missing.
        if (!comparison.charts.back().empty()) {
            ++comparison.owned;
        } else if (entry.HasNoHash()) {
            ++comparison.no_hash;
        }
    }
    for (const TableCourse& course : table.courses) {
        CourseComparison& compared = comparison.courses.emplace_back();
        compared.name = course.name;
        if (!course.md5.empty()) {
            CompareCourseCharts(course.md5, collection, compared);
        } else {
            CompareCourseCharts(course.sha256, collection, compared);
        }
    }
    return comparison;
}

}  // namespace korvel
