#include "cache/result_cache.h"

#include <algorithm>
#include <new>
#include <utility>

#include "charts/chart_digest.h"
#include "fs/cache_files.h"

namespace korvel {

namespace {

// Far more than any collection needs; a larger file is not read.
constexpr std::uint64_t kMostFileSize = std::uint64_t{1} << 30;
// A chart modified this close before its result is kept may be modified again
// within one tick of the file system's clock without changing its identity.
constexpr std::int64_t kRacyNs = std::int64_t{2} * 1000000000;

// How large a cache file that starts with `head` may be.
std::uint64_t MostToRead(std::string_view head) {
    return std::min(kMostFileSize, MostCacheFileSize(head));
}

}  // namespace

fs::NativeString CacheFileOf(const fs::NativeString& cache_folder, const fs::NativeString& folder) {
    const std::uint64_t hash = CacheChecksum(CachePathBytes(folder));
    unsigned char bytes[8];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<unsigned char>(hash >> (8 * (sizeof bytes - 1 - i)));
    }
    fs::NativeString name = cache_folder;
    name += fs::kNativeSeparator;
    for (const char ch : LowerHex(bytes, sizeof bytes) + ".results") {
        name += static_cast<fs::NativeChar>(ch);
    }
    return name;
}

ResultCache ResultCache::ForFolder(const fs::NativeString& folder, FileClock clock) {
    if (folder.empty()) {
        return ResultCache();
    }
    // Opened once for the read and the write alike: the folder checked is
    // the folder written.
    std::optional<fs::CacheDirectory> cache_folder = fs::OpenCacheFolder();
    if (!cache_folder) {
        return ResultCache();
    }
    ResultCache cache;
    cache.m_path =
        CacheFileOf(cache_folder->path(), folder).substr(cache_folder->path().size() + 1);
    cache.m_folder = std::make_shared<const fs::CacheDirectory>(std::move(*cache_folder));
    cache.m_clock = std::move(clock);
    try {
        cache.Load(cache.m_folder->Read(cache.m_path, kCacheHeaderSize, MostToRead));
    } catch (const std::bad_alloc&) {
        // Left holding nothing, as InFile.
    }
    return cache;
}

ResultCache ResultCache::InFile(fs::NativeString path, FileClock clock) {
    ResultCache cache;
    cache.m_path = std::move(path);
    cache.m_clock = std::move(clock);
    try {
        cache.Load(fs::ReadCacheFile(cache.m_path, kCacheHeaderSize, MostToRead));
    } catch (const std::bad_alloc&) {
        // Left holding nothing: Load keeps what it read only at its end.
    }
    return cache;
}

ResultCache ResultCache::FromBytes(std::string file) {
    ResultCache cache;
    cache.Load(std::move(file));
    return cache;
}

void ResultCache::Load(std::optional<std::string> file) {
    if (!file) {
        return;
    }
    m_file = DecodedCacheFile::Decode(std::move(*file));
    m_unchanged = m_file.has_value();
}

std::optional<std::size_t> ResultCache::RecordOf(std::string_view path) {
    const DecodedCacheFile& file = *m_file;
    // Charts come in the order the file was written in, as long as the
    // collection is as it was.
    if (m_next < file.Count() && file.PathAt(m_next) == path) {
        return m_next;
    }
    if (m_byPath.size() != file.Count()) {
        m_byPath.resize(file.Count());
        for (std::size_t i = 0; i < m_byPath.size(); ++i) {
            m_byPath[i] = i;
        }
        std::stable_sort(m_byPath.begin(), m_byPath.end(), [&](std::size_t a, std::size_t b) {
            return file.PathAt(a) < file.PathAt(b);
        });
    }
    const auto at = std::lower_bound(
        m_byPath.begin(), m_byPath.end(), path,
        [&](std::size_t index, std::string_view wanted) { return file.PathAt(index) < wanted; });
    if (at == m_byPath.end() || file.PathAt(*at) != path) {
        return std::nullopt;
    }
    return *at;
}

std::optional<ResultCache::Result> ResultCache::Find(const fs::NativeString& native,
                                                     const fs::FileIdentity& identity,
                                                     bool need_hashes, bool need_details) {
    if (!m_file || m_file->Count() == 0) {
        return std::nullopt;
    }
    const std::optional<std::size_t> index = RecordOf(CachePathBytes(native));
    const std::optional<CacheRecord> record =
        index ? std::optional<CacheRecord>(m_file->RecordAt(*index)) : std::nullopt;
    if (!record || record->identity != identity || (need_hashes && !record->has_hashes) ||
        (need_details && !record->has_details)) {
        m_unchanged = false;
        return std::nullopt;
    }
    m_unchanged = m_unchanged && *index == m_next;
    m_next = *index + 1;
    m_order.push_back(Taken{true, *index});
    return record->ToResult();
}

void ResultCache::Keep(const fs::NativeString& native, const fs::FileIdentity& identity,
                       Result result) {
    m_unchanged = false;
    m_order.push_back(Taken{false, m_kept.size()});
    m_kept.push_back(Kept{native, identity, std::move(result)});
}

bool ResultCache::Save() const {
    if (m_path.empty()) {
        return false;
    }
    // Every chart found where it was, nothing read: the file says it all.
    if (m_unchanged && m_order.size() == m_file->Count()) {
        return true;
    }
    const std::string bytes = ToBytes(m_clock ? m_clock() : fs::FileClockNow());
    return m_folder ? m_folder->Write(m_path, bytes) : fs::WriteCacheFile(m_path, bytes);
}

std::string ResultCache::ToBytes(std::int64_t now_ns) const {
    // Each record's bytes, in the order this run took the charts.
    std::vector<std::string> records;
    records.reserve(m_order.size());
    for (const Taken& taken : m_order) {
        if (taken.found) {
            records.emplace_back(m_file->BytesAt(taken.index));
            continue;
        }
        const Kept& kept = m_kept[taken.index];
        if (std::max(kept.identity.modified_ns, kept.identity.changed_ns) > now_ns - kRacyNs) {
            continue;
        }
        records.push_back(EncodeRecord(CachePathBytes(kept.native), kept.identity, kept.result));
    }
    return EncodeCacheFile(records);
}

}  // namespace korvel
