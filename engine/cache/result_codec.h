// The bytes of a result cache file, and nothing of what they are for.
//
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
//     present (u8), the four values (u32 length, bytes: a UTF-8 or CP949
//     chart's in UTF-8, chart_header.h), then
//     md5 and sha256 (u32 length, bytes) when present; details present
//     (u8), and when present: key mode (u8, 0 for none, else 1 + KeyMode),
//     notes and long notes (u32), the BPM's start, min, max and main and the
//     length (f64 bits, u64), random (u8), which optional numbers are given
//     (u8: bit 0 difficulty, 1 total, 2 rank, 3 defexrank, 4 lntype) and
//     each one given (difficulty, rank, defexrank, lntype: i32 as u32; total
//     f64 bits), the six texts (subtitle, lnobj, stagefile, banner, backbmp,
//     preview: u32 length, bytes), and the files the chart uses (u32 count,
//     each u32 length, bytes)
// A reader trusts nothing of it: every length and offset is checked against
// the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/chart_details.h"
#include "charts/chart_digest.h"
#include "charts/chart_header.h"
#include "fs/file_system.h"

namespace korvel {

// What is kept of a chart. Its details are kept without missing_files, which
// depend on its folder, not on the chart: they are looked for again each run
// from `used_files`.
struct CachedResult {
    ChartHeader header;
    std::optional<ChartHashes> hashes;
    std::optional<ChartDetails> details;
    std::vector<Text> used_files;  // where there are details
};

// The size of a cache file's header: its first bytes, which tell how large
// the rest may be.
inline constexpr std::size_t kCacheHeaderSize = 32;

// The largest file that the header `head` (its first kCacheHeaderSize bytes)
// can stand at the head of, by the record count it gives: 0 where it is no
// header of today's files.
std::uint64_t MostCacheFileSize(std::string_view head);

// One record of a cache file, its texts as views of the file's bytes.
struct CacheRecord {
    std::string_view path;  // CachePathBytes of the chart's native path
    fs::FileIdentity identity;
    ChartHeader::Encoding encoding = ChartHeader::Encoding::kShiftJis;
    unsigned found = 0;  // bit N: field N was found; bit 4 + N: it was cut
    std::string_view values[ChartHeader::kFieldCount];
    bool has_hashes = false;
    std::string_view md5;
    std::string_view sha256;
    bool has_details = false;
    std::string_view details;  // the details' bytes, read whole by ToResult

    CachedResult ToResult() const;
};

// A cache file whose every check passed.
class DecodedCacheFile {
public:
    // The file of `file`'s bytes, or nothing when any check fails: a file
    // cut short, damaged, of another version or generation of the header
    // rules, or of records that do not follow one another to its end is not
    // trusted in part.
    static std::optional<DecodedCacheFile> Decode(std::string file);

    std::size_t Count() const { return m_offsets.size(); }
    // The record at `index` < Count(), in file order.
    CacheRecord RecordAt(std::size_t index) const;
    // Its path alone, and its bytes as they stand in the file.
    std::string_view PathAt(std::size_t index) const;
    std::string_view BytesAt(std::size_t index) const;

private:
    std::string_view Records() const;

    std::string m_file;
    std::vector<std::size_t> m_offsets;  // of each record from the first one
};

// The bytes of a record for the chart of path bytes `path` (CachePathBytes)
// with `identity` and `result`.
std::string EncodeRecord(std::string_view path, const fs::FileIdentity& identity,
                         const CachedResult& result);

// `details` with the names `files` (the files the chart uses, or those
// missing) in the bytes a record holds them in: a compact form of them.
std::string EncodeDetails(const ChartDetails& details, const std::vector<Text>& files);

// The details and names of EncodeDetails's bytes `bytes` into `details` and
// `files`; false where `bytes` are no such bytes.
bool DecodeDetails(std::string_view bytes, ChartDetails& details, std::vector<Text>& files);

// A whole cache file of `records` (each EncodeRecord's or BytesAt's), in order.
std::string EncodeCacheFile(const std::vector<std::string>& records);

// A native path's bytes as a cache file holds them: the path itself on
// Linux, its UTF-16LE units on Windows.
#ifdef _WIN32
std::string CachePathBytes(const fs::NativeString& native);
#else
inline std::string_view CachePathBytes(const fs::NativeString& native) {
    return native;
}
#endif

// FNV-1a over 64-bit words (the last few bytes on their own): it catches a
// file cut short or changed, at a few cycles per eight bytes.
std::uint64_t CacheChecksum(std::string_view bytes);

}  // namespace korvel
