/*
 * Turns chart results into the bytes of a cache file and back. Writing goes from EncodeRecord,
 * once per chart, to EncodeCacheFile, which puts the header and offset table in front. Reading
 * starts with MostCacheFileSize, which bounds the file by its header; Decode then checks the whole
 * file once, and the accessors of DecodedCacheFile rely on that and parse records again on demand.
 * Writers and readers share no description of the layout, so each Put sequence must match its Read
 * counterpart field for field. Records read are views into the bytes held by DecodedCacheFile and
 * must not outlive it.
 */
#include "cache/result_codec.h"

#include <array>
#include <cstring>
#include <utility>

namespace korvel {

namespace {

// Eight characters without a terminating zero, so uses of it pass the size along.
constexpr char kMagic[8] = {'K', 'O', 'R', 'V', 'E', 'L', 'R', 'C'};
// 2: the records hold a chart's details.
// 3: the values of UTF-8 and CP949 charts are UTF-8 (chart_header.h).
constexpr std::uint32_t kFormatVersion = 3;
// The magic (8), four u32 numbers (16) and the checksum (8) make up these 32 bytes.
constexpr std::size_t kHeaderSize = kCacheHeaderSize;
// More than any record holds: a path of thousands of folders, four values at
// their longest, the digests. A file is read only as far as its header's
// record count allows by this, so a damaged one costs no more memory than
// the collection it says it holds.
// With details, six more texts and the names of the files a chart uses: one
// for each of the sound and image slots at most, each of any length a line
// holds.
constexpr std::uint64_t kMostDetailsSize =
    6 * (4 + kLongestValue) + 64 + std::uint64_t{2} * 62 * 62 * (4 + kLongestValue);
// Has to stay above what EncodeRecord can write: MostCacheFileSize multiplies it by the record
// count to limit how much of a file is read.
constexpr std::uint64_t kMostRecordSize = std::uint64_t{64} * 1024 +
                                          ChartHeader::kFieldCount * (4 + kLongestHeldValue) + 256 +
                                          kMostDetailsSize;

void PutU8(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
}

// Low byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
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

// The length is stored in 32 bits, so `bytes` must be shorter than 4 GiB.
void PutBytes(std::string& out, std::string_view bytes) {
    PutU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes.data(), bytes.size());
}

// Reads what a record holds, failing (and staying failed) at the first thing
// that does not fit in the bytes there are.
class Reader {
public:
    // `at` must not lie beyond the end of `bytes`; Fits subtracts it from the size.
    Reader(std::string_view bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

    bool ok() const { return m_ok; }

    // Reads `size` bytes, at most 8, low byte first. A failed read gives 0 and does not advance,
    // so callers may read on and test ok() once, before they use the values.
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
    std::size_t left() const { return m_ok ? m_bytes.size() - m_at : 0; }

    double Real() {
        const std::uint64_t bits = Number(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // When the length itself cannot be read, Number gives 0 but the reader has already failed, so
    // the second Fits fails too and the view is empty.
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
        // Once m_ok is false it stays false. Comparing with the bytes left, rather than adding
        // `size` to m_at, cannot overflow for a huge length, and keeps m_at within the bytes.
        m_ok = m_ok && size <= m_bytes.size() - m_at;
        return m_ok;
    }

    std::string_view m_bytes;
    std::size_t m_at;
    bool m_ok = true;
};

// Tested before the number is cast to the enum. An encoding missing from this list makes
// ReadRecord refuse its record, and with it Decode the whole file.
bool IsEncoding(std::uint64_t value) {
    using Encoding = ChartHeader::Encoding;
    for (const Encoding encoding : {Encoding::kShiftJis, Encoding::kUtf8, Encoding::kCp949}) {
        if (value == static_cast<std::uint64_t>(encoding)) {
            return true;
        }
    }
    return false;
}

// Copies the bits, so the value read back is exactly the one written, with no rounding through
// text.
void PutReal(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU64(out, bits);
}

constexpr std::size_t kDetailTexts = 6;

// The order here is the order in the file. Both overloads must list the same texts in the same
// order, since the reader uses this one and the writer the const one.
std::array<Text*, kDetailTexts> TextsOf(ChartDetails& details) {
    return {&details.subtitle, &details.lnobj,   &details.stagefile,
            &details.banner,   &details.backbmp, &details.preview};
}

std::array<const Text*, kDetailTexts> TextsOf(const ChartDetails& details) {
    return {&details.subtitle, &details.lnobj,   &details.stagefile,
            &details.banner,   &details.backbmp, &details.preview};
}

// Reads the details `reader` stands at into `details` and `used`; false when
// they are not details this program wrote.
bool ReadDetails(Reader& reader, ChartDetails& details, std::vector<Text>& used) {
    // 0 stands for no key mode and the others are shifted up by one, so the highest valid number
    // is k14 + 1.
    const auto keys = reader.Number(1);
    if (keys > static_cast<std::uint64_t>(KeyMode::k14) + 1) {
        return false;
    }
    details.keys =
        keys == 0 ? std::nullopt : std::optional<KeyMode>(static_cast<KeyMode>(keys - 1));
    details.notes = static_cast<std::uint32_t>(reader.Number(4));
    details.long_notes = static_cast<std::uint32_t>(reader.Number(4));
    details.bpm.start = reader.Real();
    details.bpm.min = reader.Real();
    details.bpm.max = reader.Real();
    details.bpm.main = reader.Real();
    details.length = reader.Real();
    // A read past the end gives 0 here and passes these range checks; the ok() test before the
    // names catches it.
    const auto random = reader.Number(1);
    const auto given = reader.Number(1);
    if (random > 1 || given >= 32) {
        return false;
    }
    details.random = random == 1;
    // Consumes four bytes only for a number that is given, so the calls below must stay in file
    // order. Going through int32 restores the sign: 0xFFFFFFFF comes back as -1.
    const auto integer = [&reader](bool is_given) -> std::optional<int> {
        if (!is_given) {
            return std::nullopt;
        }
        return static_cast<int>(static_cast<std::int32_t>(reader.Number(4)));
    };
    details.difficulty = integer((given & 1u) != 0);
    details.total = (given & 2u) != 0 ? std::optional<double>(reader.Real()) : std::nullopt;
    details.rank = integer((given & 4u) != 0);
    details.defexrank = integer((given & 8u) != 0);
    details.lntype = integer((given & 16u) != 0);
    for (Text* text : TextsOf(details)) {
        *text = Text(reader.Bytes());
    }
    const auto count = static_cast<std::size_t>(reader.Number(4));
    // Each name takes four bytes at least: a count beyond them is damage.
    if (!reader.ok() || count > reader.left() / 4) {
        return false;
    }
    // Reached only with a plausible count, so the reserve is bounded by the input: with 40 bytes
    // left, a count of 11 is refused and 10 is let through.
    used.clear();
    used.reserve(count);
    for (std::size_t i = 0; i < count && reader.ok(); ++i) {
        used.emplace_back(reader.Bytes());
    }
    return reader.ok();
}

void PutDetails(std::string& out, const ChartDetails& details, const std::vector<Text>& used) {
    PutU8(out, details.keys ? static_cast<unsigned>(*details.keys) + 1 : 0);
    PutU32(out, details.notes);
    PutU32(out, details.long_notes);
    PutReal(out, details.bpm.start);
    PutReal(out, details.bpm.min);
    PutReal(out, details.bpm.max);
    PutReal(out, details.bpm.main);
    PutReal(out, details.length);
    PutU8(out, details.random ? 1 : 0);
    // One bit for each optional number present: difficulty and rank alone give 1 + 4 = 5.
    // ReadDetails refuses 32 and above, so a sixth number needs that limit raised as well.
    unsigned given = 0;
    given |= details.difficulty ? 1u : 0u;
    given |= details.total ? 2u : 0u;
    given |= details.rank ? 4u : 0u;
    given |= details.defexrank ? 8u : 0u;
    given |= details.lntype ? 16u : 0u;
    PutU8(out, given);
    // Written apart from the other integers because total, a real, stands between difficulty and
    // rank in the file.
    for (const std::optional<int>* integer : {&details.difficulty}) {
        if (*integer) {
            PutU32(out, static_cast<std::uint32_t>(**integer));
        }
    }
    if (details.total) {
        PutReal(out, *details.total);
    }
    for (const std::optional<int>* integer : {&details.rank, &details.defexrank, &details.lntype}) {
        if (*integer) {
            PutU32(out, static_cast<std::uint32_t>(**integer));
        }
    }
    for (const Text* text : TextsOf(details)) {
        PutBytes(out, *text);
    }
    PutU32(out, static_cast<std::uint32_t>(used.size()));
    for (const Text& name : used) {
        PutBytes(out, name);
    }
}

// The record that starts at `at` of `records`, and where the next one starts.
std::optional<std::pair<CacheRecord, std::size_t>> ReadRecord(std::string_view records,
                                                              std::size_t at) {
    // Reads on through failures and judges at the end; only the details are judged at once. The
    // views in `record` point into `records`.
    Reader reader(records, at);
    CacheRecord record;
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
    // A flag above 1 reads no digests here and is refused at the end.
    if (has_hashes == 1) {
        record.has_hashes = true;
        record.md5 = reader.Bytes();
        record.sha256 = reader.Bytes();
    }
    const auto has_details = reader.Number(1);
    if (has_details == 1) {
        // The details are parsed in full just to check them and find their end; the record keeps
        // only their bytes, which ToResult parses again for a chart that is really used.
        const std::size_t begin = reader.at();
        ChartDetails details;
        std::vector<Text> used;
        if (!ReadDetails(reader, details, used)) {
            return std::nullopt;
        }
        record.has_details = true;
        record.details = records.substr(begin, reader.at() - begin);
    }
    // Digests that are not whole hex digests are no digests this program wrote.
    const bool digests_whole = !record.has_hashes || (!HexDigest<16>(record.md5).empty() &&
                                                      !HexDigest<32>(record.sha256).empty());
    if (!reader.ok() || has_hashes > 1 || has_details > 1 || !IsEncoding(encoding) ||
        !digests_whole) {
        return std::nullopt;
    }
    record.encoding = static_cast<ChartHeader::Encoding>(encoding);
    return std::pair<CacheRecord, std::size_t>(record, reader.at());
}

}  // namespace

CachedResult CacheRecord::ToResult() const {
    CachedResult result;
    // The low bits tell which fields were found, the next kFieldCount bits which were cut: with
    // four fields, 0x41 means field 0 found and field 2 cut.
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        result.header.values[field] = Text(values[field]);
        result.header.found[field] = (found >> field & 1u) != 0;
        result.header.cut[field] = (found >> (ChartHeader::kFieldCount + field) & 1u) != 0;
    }
    result.header.encoding = encoding;
    if (has_hashes) {
        result.hashes = ChartHashes{md5, sha256};
    }
    if (has_details) {
        // Read whole when the record was.
        Reader reader(details, 0);
        ReadDetails(reader, result.details.emplace(), result.used_files);
    }
    return result;
}

// Looks only at what is needed for a bound; the reserved number and the checksum are left to
// Decode. A valid header with no records gives the header size alone.
std::uint64_t MostCacheFileSize(std::string_view head) {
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
    return kHeaderSize + count * (4 + kMostRecordSize);
}

// The count is held against the file's size before the offset table is allocated, and the checksum
// covers the table as well as the records.
std::optional<DecodedCacheFile> DecodedCacheFile::Decode(std::string file) {
    if (file.size() < kHeaderSize) {
        return std::nullopt;
    }
    Reader header(file, sizeof kMagic);
    const auto version = header.Number(4);
    const auto generation = header.Number(4);
    const auto count = static_cast<std::size_t>(header.Number(4));
    const auto reserved = header.Number(4);
    const std::uint64_t checksum = header.Number(8);
    if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0 || version != kFormatVersion ||
        reserved != 0 || generation != kHeaderRulesGeneration ||
        count > (file.size() - kHeaderSize) / 4 ||
        checksum != CacheChecksum(std::string_view(file).substr(kHeaderSize))) {
        return std::nullopt;
    }
    // Every record must read whole and begin where the one before ends, and
    // the last must end the file.
    DecodedCacheFile decoded;
    decoded.m_offsets.resize(count);
    const std::string_view records = std::string_view(file).substr(kHeaderSize + 4 * count);
    Reader offsets(file, kHeaderSize);
    // With records of 100 and 80 bytes the offsets must be 0 and 100, and 180 must be the size of
    // the record area. A gap, an overlap or trailing bytes refuse the file.
    std::size_t expected_start = 0;
    for (std::size_t& start : decoded.m_offsets) {
        start = static_cast<std::size_t>(offsets.Number(4));
        const auto record = start == expected_start ? ReadRecord(records, start) : std::nullopt;
        if (!record) {
            return std::nullopt;
        }
        expected_start = record->second;
    }
    if (expected_start != records.size()) {
        return std::nullopt;
    }
    // Moved only after the last use of `records`, a view into `file`. The offsets are plain
    // numbers and stay valid across the move.
    decoded.m_file = std::move(file);
    return decoded;
}

std::string_view DecodedCacheFile::Records() const {
    return std::string_view(m_file).substr(kHeaderSize + 4 * m_offsets.size());
}

CacheRecord DecodedCacheFile::RecordAt(std::size_t index) const {
    // Decode read every record whole.
    return ReadRecord(Records(), m_offsets[index])->first;
}

// The path comes first in a record, so lookups and sorting by path need not parse the rest.
std::string_view DecodedCacheFile::PathAt(std::size_t index) const {
    return Reader(Records(), m_offsets[index]).Bytes();
}

// A record ends where the next begins, the last one at the end of the file. The bytes can go into
// a new file as they are, because a record holds no offsets of its own.
std::string_view DecodedCacheFile::BytesAt(std::size_t index) const {
    const std::string_view records = Records();
    const std::size_t begin = m_offsets[index];
    const std::size_t end = index + 1 < m_offsets.size() ? m_offsets[index + 1] : records.size();
    return records.substr(begin, end - begin);
}

std::string EncodeRecord(std::string_view path, const fs::FileIdentity& identity,
                         const CachedResult& result) {
    std::string out;
    PutBytes(out, path);
    PutU64(out, identity.device);
    PutU64(out, identity.inode);
    PutU64(out, identity.size);
    PutU64(out, static_cast<std::uint64_t>(identity.modified_ns));
    PutU64(out, static_cast<std::uint64_t>(identity.changed_ns));
    PutU8(out, static_cast<unsigned>(result.header.encoding));
    // Two bits per field must fit in the one byte written below: four fields fill it exactly, and
    // PutU8 would drop the bits of a fifth.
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
        PutBytes(out, result.hashes->md5.str());
        PutBytes(out, result.hashes->sha256.str());
    }
    PutU8(out, result.details ? 1 : 0);
    if (result.details) {
        PutDetails(out, *result.details, result.used_files);
    }
    return out;
}

std::string EncodeDetails(const ChartDetails& details, const std::vector<Text>& files) {
    std::string out;
    PutDetails(out, details, files);
    return out;
}

// Bytes left over after the details make this false too. On failure `details` and `files` may be
// partly filled.
bool DecodeDetails(std::string_view bytes, ChartDetails& details, std::vector<Text>& files) {
    Reader reader(bytes, 0);
    return ReadDetails(reader, details, files) && reader.at() == bytes.size();
}

// Offsets count from the first record, not from the start of the file, and are stored in 32 bits,
// so the records together must stay below 4 GiB. Records of 100 and 80 bytes give a table of 0 and
// 100, a body of 188 bytes and a file of 220.
std::string EncodeCacheFile(const std::vector<std::string>& records) {
    std::string body;
    std::size_t offset = 0;
    for (const std::string& record : records) {
        PutU32(body, static_cast<std::uint32_t>(offset));
        offset += record.size();
    }
    body.reserve(body.size() + offset);
    for (const std::string& record : records) {
        body += record;
    }
    std::string file(kMagic, sizeof kMagic);
    PutU32(file, kFormatVersion);
    PutU32(file, kHeaderRulesGeneration);
    PutU32(file, static_cast<std::uint32_t>(records.size()));
    PutU32(file, 0);
    // Taken once the body is complete, over the same bytes Decode checks: everything after the
    // header.
    PutU64(file, CacheChecksum(body));
    file += body;
    return file;
}

#ifdef _WIN32
// Each unit is written low byte first: 'A' becomes 41 00.
std::string CachePathBytes(const fs::NativeString& native) {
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
#endif

// Words are put together by shifts, so the result does not depend on the machine's byte order; 20
// bytes are hashed as two words and four single bytes. CacheFileOf names files by this hash too,
// so changing it loses existing caches by name as well as by checksum.
std::uint64_t CacheChecksum(std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3u;
    std::uint64_t hash = 0xcbf29ce484222325u;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
        }
        hash = (hash ^ word) * kPrime;
    }
    for (; i < bytes.size(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * kPrime;
    }
    return hash;
}

}  // namespace korvel
