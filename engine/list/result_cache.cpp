#include "list/result_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "fs/cache_files.h"

// The file, every number little-endian:
//   header (32 bytes): "KORVELRC", format version (u32), header rules
//     generation (u32), record count (u32), 4 bytes zero, checksum (u64,
//     FNV-1a of everything after the header)
//   the offset of each record from the first one (u32 each), records in the
//     order the run that wrote them took the charts: a list of an unchanged
//     collection finds each next where the one before was
//   records: path (u32 length, bytes; UTF-16LE on Windows), identity (device,
//     inode, size: u64; modified, changed: i64), encoding (u8), found bits
//     (u8: bit n the nth field found, bit 4 + n the nth field cut), hashes
//     present (u8), the four values (u32 length, bytes), then
//     md5 and sha256 (u32 length, bytes) when present
// A reader trusts nothing of it: every length and offset is checked against
// the bytes there are.

namespace korvel {

namespace {

constexpr char kMagic[8] = {'K', 'O', 'R', 'V', 'E', 'L', 'R', 'C'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 32;
// Far more than any collection needs; a larger file is not read.
constexpr std::uint64_t kMostFileSize = std::uint64_t{1} << 30;
// More than any record holds: a path of thousands of folders, four values at
// their longest, the digests. A file is read only as far as its header's
// record count allows by this, so a damaged one costs no more memory than
// the collection it says it holds.
constexpr std::uint64_t kMostRecordSize =
    std::uint64_t{64} * 1024 + ChartHeader::kFieldCount * (4 + kLongestValue) + 256;
// A chart modified this close before its result is kept may be modified again
// within one tick of the file system's clock without changing its identity.
constexpr std::int64_t kRacyNs = std::int64_t{2} * 1000000000;

// FNV-1a over 64-bit words (the last few bytes on their own): it catches a
// file cut short or changed, at a few cycles per eight bytes.
std::uint64_t Fnv1a(const char* data, std::size_t size) {
    constexpr std::uint64_t kPrime = 0x100000001b3u;
    std::uint64_t hash = 0xcbf29ce484222325u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i + b])) << (8 * b);
        }
        hash = (hash ^ word) * kPrime;
    }
    for (; i < size; ++i) {
        hash = (hash ^ static_cast<unsigned char>(data[i])) * kPrime;
    }
    return hash;
}

// Native path bytes, as the file holds them: the path itself on Linux.
#ifdef _WIN32
std::string PathBytes(const fs::NativeString& native) {
    std::string bytes;
    bytes.reserve(native.size() * sizeof(fs::NativeChar));
    for (const fs::NativeChar ch : native) {
        auto unit = static_cast<std::uint32_t>(ch);
        for (std::size_t i = 0; i < sizeof(fs::NativeChar); ++i) {
            bytes += static_cast<char>(unit & 0xFF);
            unit >>= 8;
        }
    }
    return bytes;
}
#else
std::string_view PathBytes(const fs::NativeString& native) {
    return native;
}
#endif

void PutU8(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutU64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutBytes(std::string& out, std::string_view bytes) {
    PutU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes.data(), bytes.size());
}

// Reads what a record holds, failing (and staying failed) at the first thing
// that does not fit in the bytes there are.
class Reader {
public:
    Reader(std::string_view bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

    bool ok() const { return m_ok; }

    std::uint64_t Number(std::size_t size) {
        if (!Fits(size)) {
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i]))
                     << (8 * i);
        }
        m_at += size;
        return value;
    }

    std::size_t at() const { return m_at; }

    std::string_view Bytes() {
        const auto size = static_cast<std::size_t>(Number(4));
        if (!Fits(size)) {
            return {};
        }
        const std::string_view bytes = m_bytes.substr(m_at, size);
        m_at += size;
        return bytes;
    }

private:
    bool Fits(std::size_t size) {
        m_ok = m_ok && size <= m_bytes.size() - m_at;
        return m_ok;
    }

    std::string_view m_bytes;
    std::size_t m_at;
    bool m_ok = true;
};

bool IsEncoding(std::uint64_t value) {
    using Encoding = ChartHeader::Encoding;
    for (const Encoding encoding : {Encoding::kShiftJis, Encoding::kUtf8, Encoding::kCp949}) {
        if (value == static_cast<std::uint64_t>(encoding)) {
            return true;
        }
    }
    return false;
}

// The record that starts at `at` of `records`, its texts as views of them.
struct Record {
    std::string_view path;
    fs::FileIdentity identity;
    ChartHeader::Encoding encoding = ChartHeader::Encoding::kShiftJis;
    unsigned found = 0;
    std::string_view values[ChartHeader::kFieldCount];
    bool has_hashes = false;
    std::string_view md5;
    std::string_view sha256;
    std::size_t end = 0;  // where the next record starts

    ResultCache::Result ToResult() const {
        ResultCache::Result result;
        for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
            result.header.values[field] = Text(values[field]);
            result.header.found[field] = (found >> field & 1u) != 0;
            result.header.cut[field] = (found >> (ChartHeader::kFieldCount + field) & 1u) != 0;
        }
        result.header.encoding = encoding;
        if (has_hashes) {
            result.hashes = ChartHashes{std::string(md5), std::string(sha256)};
        }
        return result;
    }
};

std::optional<Record> ReadRecord(std::string_view records, std::size_t at) {
    Reader reader(records, at);
    Record record;
    record.path = reader.Bytes();
    record.identity.device = reader.Number(8);
    record.identity.inode = reader.Number(8);
    record.identity.size = reader.Number(8);
    record.identity.modified_ns = static_cast<std::int64_t>(reader.Number(8));
    record.identity.changed_ns = static_cast<std::int64_t>(reader.Number(8));
    const auto encoding = reader.Number(1);
    record.found = static_cast<unsigned>(reader.Number(1));
    const auto has_hashes = reader.Number(1);
    for (std::string_view& value : record.values) {
        value = reader.Bytes();
    }
    if (has_hashes == 1) {
        record.has_hashes = true;
        record.md5 = reader.Bytes();
        record.sha256 = reader.Bytes();
    }
    if (!reader.ok() || has_hashes > 1 || !IsEncoding(encoding)) {
        return std::nullopt;
    }
    record.encoding = static_cast<ChartHeader::Encoding>(encoding);
    record.end = reader.at();
    return record;
}

// The path of the record at `at`, which Load found whole.
std::string_view PathAt(std::string_view records, std::size_t at) {
    return Reader(records, at).Bytes();
}

void WriteRecord(std::string& out, const std::string& path, const fs::FileIdentity& identity,
                 const ResultCache::Result& result) {
    PutBytes(out, path);
    PutU64(out, identity.device);
    PutU64(out, identity.inode);
    PutU64(out, identity.size);
    PutU64(out, static_cast<std::uint64_t>(identity.modified_ns));
    PutU64(out, static_cast<std::uint64_t>(identity.changed_ns));
    PutU8(out, static_cast<unsigned>(result.header.encoding));
    unsigned found = 0;
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        found |= result.header.found[field] ? 1u << field : 0u;
        found |= result.header.cut[field] ? 1u << (ChartHeader::kFieldCount + field) : 0u;
    }
    PutU8(out, found);
    PutU8(out, result.hashes ? 1 : 0);
    for (const Text& value : result.header.values) {
        PutBytes(out, value);
    }
    if (result.hashes) {
        PutBytes(out, result.hashes->md5);
        PutBytes(out, result.hashes->sha256);
    }
}

// The records of `file` (checked to hold `count` offsets), or none when there
// is no file.
std::string_view RecordsOf(const std::string& file, std::size_t count) {
    return file.empty() ? std::string_view()
                        : std::string_view(file).substr(kHeaderSize + 4 * count);
}

// The largest file that the header `head` (its first kHeaderSize bytes) can
// stand at the head of: none where it is no header of today's files.
std::uint64_t MostFileSizeFor(std::string_view head) {
    if (head.size() < kHeaderSize ||
        head.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) {
        return 0;
    }
    Reader header(head, sizeof kMagic);
    const auto version = header.Number(4);
    const auto generation = header.Number(4);
    const auto count = header.Number(4);
    if (version != kFormatVersion || generation != kHeaderRulesGeneration) {
        return 0;
    }
    return std::min(kMostFileSize, kHeaderSize + count * (4 + kMostRecordSize));
}

}  // namespace

fs::NativeString CacheFileOf(const fs::NativeString& cache_folder, const fs::NativeString& folder) {
    const std::string bytes(PathBytes(folder));
    const std::uint64_t hash = Fnv1a(bytes.data(), bytes.size());
    static const char kHex[] = "0123456789abcdef";
    fs::NativeString name = cache_folder;
    name += fs::kNativeSeparator;
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += static_cast<fs::NativeChar>(kHex[(hash >> shift) & 0xF]);
    }
    for (const char ch : std::string_view(".results")) {
        name += static_cast<fs::NativeChar>(ch);
    }
    return name;
}

ResultCache ResultCache::ForFolder(const fs::NativeString& folder) {
    const std::optional<fs::NativeString> cache_folder = fs::CacheFolder();
    if (!cache_folder || folder.empty()) {
        return ResultCache();
    }
    return InFile(CacheFileOf(*cache_folder, folder));
}

ResultCache ResultCache::InFile(fs::NativeString path) {
    ResultCache cache;
    cache.m_path = std::move(path);
    try {
        cache.Load(fs::ReadCacheFile(cache.m_path, kHeaderSize, MostFileSizeFor));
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
    if (!file || file->size() < kHeaderSize) {
        return;
    }
    Reader header(*file, sizeof kMagic);
    const auto version = header.Number(4);
    const auto generation = header.Number(4);
    const auto count = static_cast<std::size_t>(header.Number(4));
    const auto reserved = header.Number(4);
    const std::uint64_t checksum = header.Number(8);
    if (std::memcmp(file->data(), kMagic, sizeof kMagic) != 0 || version != kFormatVersion ||
        reserved != 0 || generation != kHeaderRulesGeneration ||
        count > (file->size() - kHeaderSize) / 4 ||
        checksum != Fnv1a(file->data() + kHeaderSize, file->size() - kHeaderSize)) {
        return;
    }
    // Every record must read whole and begin where the one before ends, and
    // the last must end the file: a file that breaks any of these is not
    // trusted in part.
    const std::string_view records = RecordsOf(*file, count);
    Reader offsets(*file, kHeaderSize);
    std::vector<std::size_t> starts(count);
    std::size_t expected_start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        starts[i] = static_cast<std::size_t>(offsets.Number(4));
        const std::optional<Record> record =
            starts[i] == expected_start ? ReadRecord(records, starts[i]) : std::nullopt;
        if (!record) {
            return;
        }
        expected_start = record->end;
    }
    if (expected_start != records.size()) {
        return;
    }
    m_file = std::move(*file);
    m_offsets = std::move(starts);
    m_unchanged = true;
}

std::optional<std::size_t> ResultCache::RecordOf(std::string_view path) {
    const std::string_view records = RecordsOf(m_file, m_offsets.size());
    // Charts come in the order the file was written in, as long as the
    // collection is as it was.
    if (m_next < m_offsets.size() && PathAt(records, m_offsets[m_next]) == path) {
        return m_next;
    }
    if (m_byPath.size() != m_offsets.size()) {
        m_byPath.resize(m_offsets.size());
        for (std::size_t i = 0; i < m_byPath.size(); ++i) {
            m_byPath[i] = i;
        }
        std::stable_sort(m_byPath.begin(), m_byPath.end(), [&](std::size_t a, std::size_t b) {
            return PathAt(records, m_offsets[a]) < PathAt(records, m_offsets[b]);
        });
    }
    const auto at = std::lower_bound(m_byPath.begin(), m_byPath.end(), path,
                                     [&](std::size_t index, std::string_view wanted) {
                                         return PathAt(records, m_offsets[index]) < wanted;
                                     });
    if (at == m_byPath.end() || PathAt(records, m_offsets[*at]) != path) {
        return std::nullopt;
    }
    return *at;
}

std::optional<ResultCache::Result> ResultCache::Find(const fs::NativeString& native,
                                                     const fs::FileIdentity& identity,
                                                     bool need_hashes) {
    if (m_offsets.empty()) {
        return std::nullopt;
    }
    const std::optional<std::size_t> index = RecordOf(PathBytes(native));
    const std::optional<Record> record =
        index ? ReadRecord(RecordsOf(m_file, m_offsets.size()), m_offsets[*index]) : std::nullopt;
    if (!record || record->identity != identity || (need_hashes && !record->has_hashes)) {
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

bool ResultCache::Save(std::int64_t now_ns) const {
    if (m_path.empty()) {
        return false;
    }
    // Every chart found where it was, nothing read: the file says it all.
    if (m_unchanged && m_order.size() == m_offsets.size()) {
        return true;
    }
    return fs::WriteCacheFile(m_path, ToBytes(now_ns));
}

std::string ResultCache::ToBytes(std::int64_t now_ns) const {
    // Each record's bytes, in the order this run took the charts.
    std::vector<std::string> records;
    records.reserve(m_order.size());
    const std::string_view old_records = RecordsOf(m_file, m_offsets.size());
    for (const Taken& taken : m_order) {
        if (taken.found) {
            const std::size_t begin = m_offsets[taken.index];
            const std::size_t end = taken.index + 1 < m_offsets.size() ? m_offsets[taken.index + 1]
                                                                       : old_records.size();
            records.emplace_back(old_records.substr(begin, end - begin));
            continue;
        }
        const Kept& kept = m_kept[taken.index];
        if (std::max(kept.identity.modified_ns, kept.identity.changed_ns) > now_ns - kRacyNs) {
            continue;
        }
        std::string bytes;
        WriteRecord(bytes, std::string(PathBytes(kept.native)), kept.identity, kept.result);
        records.push_back(std::move(bytes));
    }

    std::string body;
    std::size_t offset = 0;
    for (const std::string& record : records) {
        PutU32(body, static_cast<std::uint32_t>(offset));
        offset += record.size();
    }
    for (const std::string& record : records) {
        body += record;
    }
    std::string file(kMagic, sizeof kMagic);
    PutU32(file, kFormatVersion);
    PutU32(file, kHeaderRulesGeneration);
    PutU32(file, static_cast<std::uint32_t>(records.size()));
    PutU32(file, 0);
    PutU64(file, Fnv1a(body.data(), body.size()));
    file += body;
    return file;
}

}  // namespace korvel
