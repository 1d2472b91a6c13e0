// The cache file's bytes: records come back as written, and a file whose
// records do not follow one another is refused.
#include "cache/result_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/chart_details.h"

namespace korvel {
namespace {

// Checks that cache records survive encoding and decoding, and that damaged ones are refused even
// when the checksum agrees. Records go through EncodeRecord, then EncodeCacheFile joins them into
// one file and DecodedCacheFile::Decode gives back either a file to index or nothing. The refusal
// tests first decode an undamaged file, so that a later refusal can be put down to the single
// change made. Damage goes in before EncodeCacheFile runs, or is followed by a new CacheChecksum;
// otherwise the checksum could hide the check being tested.
fs::FileIdentity IdentityOf(std::uint64_t inode) {
    fs::FileIdentity identity;
    // Eight different bytes, so that a lost or swapped byte changes the value.
    identity.device = 0x0102030405060708u;
    identity.inode = inode;
    identity.size = 0xFFFFFFFFFFFFFFFFu;
    identity.modified_ns = -1;  // before 1970
    identity.changed_ns = std::int64_t{1700000000} * 1000000000;
    return identity;
}

TEST(ResultCodecTest, RecordsComeBackAsWritten) {
    CachedResult bare;  // nothing found, no hashes
    CachedResult full;
    full.header.encoding = ChartHeader::Encoding::kCp949;
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        // The length 9 is needed: the text begins with a NUL, at which a plain C string would end.
        // The field number makes each value different, so exchanged fields show.
        full.header.values[field] = std::string("\0\xFF value ", 9) + std::to_string(field);
        // Field 2 has a value but is not marked found, so the flag cannot be worked out from
        // whether the value is empty.
        full.header.found[field] = field != 2;
    }
    full.hashes = ChartHashes{std::string(32, 'a'), std::string(64, 'b')};
    ChartDetails& details = full.details.emplace();
    details.keys = KeyMode::k14;
    details.notes = 0xFFFFFFFFu;
    details.long_notes = 3;
    details.bpm = ChartBpm{-1.5, 1e-300, 1e300, 0.1};
    // In doubles this sum is 0.30000000000000004, not 0.3, so rounding on the way through the file
    // would show.
    details.length = 0.1 + 0.2;
    details.random = true;
    details.subtitle = std::string("\0\x83\x5C", 3);
    // The lowest 32-bit int, written as a subtraction because 2147483648 does not fit in an int
    // before the minus applies.
    details.difficulty = -2147483647 - 1;
    details.total = 0;  // given, and zero
    details.lntype = 2;
    details.preview = "p.ogg";
    full.used_files = {"a.wav", std::string("\0", 1), "", "\x83\x5C\\x.bmp"};
    // An empty path, one that is not UTF-8, and one of 70000 bytes, more than a 16-bit length (at
    // most 65535) can tell.
    const std::vector<std::string> paths = {"", "/c/\x82\xA0.bms", std::string(70000, 'p')};
    std::vector<std::string> records;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The full record stands between two bare ones, so a wrong size for it would also misplace
        // the record after it.
        records.push_back(EncodeRecord(paths[i], IdentityOf(i), i == 1 ? full : bare));
    }
    const std::optional<DecodedCacheFile> file = DecodedCacheFile::Decode(EncodeCacheFile(records));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Count(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const CacheRecord record = file->RecordAt(i);
        const CachedResult& written = i == 1 ? full : bare;
        const CachedResult read = record.ToResult();
        EXPECT_EQ(file->PathAt(i), paths[i]);
        EXPECT_EQ(record.path, paths[i]);
        EXPECT_EQ(file->BytesAt(i), records[i]);
        EXPECT_EQ(record.identity, IdentityOf(i));
        EXPECT_EQ(read.header.values, written.header.values);
        EXPECT_EQ(read.header.found, written.header.found);
        EXPECT_EQ(read.header.encoding, written.header.encoding);
        ASSERT_EQ(read.hashes.has_value(), written.hashes.has_value());
        if (written.hashes) {
            EXPECT_EQ(read.hashes->md5, written.hashes->md5);
            EXPECT_EQ(read.hashes->sha256, written.hashes->sha256);
        }
        ASSERT_EQ(read.details.has_value(), written.details.has_value());
        EXPECT_EQ(read.used_files, written.used_files);
        if (written.details) {
            const ChartDetails& a = *read.details;
            const ChartDetails& b = *written.details;
            // Compared field by field: a field added to ChartDetails needs a line here, or its
            // loss goes unnoticed.
            EXPECT_EQ(a.keys, b.keys);
            EXPECT_EQ(a.notes, b.notes);
            EXPECT_EQ(a.long_notes, b.long_notes);
            EXPECT_EQ(a.bpm.start, b.bpm.start);
            EXPECT_EQ(a.bpm.min, b.bpm.min);
            EXPECT_EQ(a.bpm.max, b.bpm.max);
            EXPECT_EQ(a.bpm.main, b.bpm.main);
            EXPECT_EQ(a.length, b.length);  // every bit of it
            EXPECT_EQ(a.random, b.random);
            EXPECT_EQ(a.subtitle, b.subtitle);
            EXPECT_EQ(a.difficulty, b.difficulty);
            EXPECT_EQ(a.total, b.total);
            EXPECT_EQ(a.rank, b.rank);
            EXPECT_EQ(a.defexrank, b.defexrank);
            EXPECT_EQ(a.lntype, b.lntype);
            EXPECT_EQ(a.lnobj, b.lnobj);
            EXPECT_EQ(a.preview, b.preview);
            EXPECT_TRUE(a.missing_files.empty());  // never kept: looked for each run
        }
    }
    // A file of no records is valid and differs from a refused one: Decode gives a file whose
    // count is 0.
    const std::optional<DecodedCacheFile> empty = DecodedCacheFile::Decode(EncodeCacheFile({}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0u);
}

// Offsets that overlap, leave a gap or point past the records, with a
// checksum that agrees: each record must begin where the one before ends.
// Digests are kept as their bytes and written as hex: a record whose digests
// are not whole hex digests is no record this program wrote.
TEST(ResultCodecTest, DigestsThatAreNoHexAreRefused) {
    CachedResult result;
    result.hashes = ChartHashes{std::string(32, 'a'), std::string(64, 'B')};
    const std::string good = EncodeRecord("/c/a.bms", IdentityOf(1), result);
    ASSERT_TRUE(DecodedCacheFile::Decode(EncodeCacheFile({good})));
    const std::optional<DecodedCacheFile> file = DecodedCacheFile::Decode(EncodeCacheFile({good}));
    // The digest went in as capital B and comes back in lower case, since the hex is written anew
    // from the bytes.
    EXPECT_EQ(file->RecordAt(0).ToResult().hashes->sha256, std::string(64, 'b'));
    for (const char* bad : {"z", "-"}) {
        std::string damaged = good;
        // Only the first digest consists of a's, so the search lands on it. One character replaces
        // one, which leaves the record's size and layout as they were. A minus sign is tried
        // because some number parsers accept it before hex digits.
        damaged.replace(damaged.find(std::string(32, 'a')), 1, bad);
        EXPECT_FALSE(DecodedCacheFile::Decode(EncodeCacheFile({damaged}))) << bad;
    }
}

// Details that are none this program writes: a key mode past the last, a
// flag neither 0 nor 1, more file names than bytes to hold them.
TEST(ResultCodecTest, DetailsThatCannotBeAreRefused) {
    CachedResult result;
    // Measured before the details are added: a record without them ends with its details flag, so
    // this size is also where the key mode will stand once they are there.
    const std::size_t details_at = EncodeRecord("/c/a.bms", IdentityOf(1), result).size();
    result.details.emplace();
    const std::string good = EncodeRecord("/c/a.bms", IdentityOf(1), result);
    ASSERT_TRUE(DecodedCacheFile::Decode(EncodeCacheFile({good})));
    struct Damage {
        const char* what;
        std::size_t at;
        char byte;
    };
    // Positions count from details_at: key mode 1 byte, two note counts of 4, four tempos of 8 and
    // the length of 8 make 1 + 8 + 32 + 8 = 49, where the random flag stands. With no used files,
    // the file count ends the record. A change to the layout of the details must be followed here.
    const Damage damages[] = {
        {"details flag", details_at - 1, '\2'},  {"key mode", details_at, '\6'},
        {"random", details_at + 49, '\2'},       {"numbers given", details_at + 50, '\x20'},
        {"file count", good.size() - 1, '\x01'},
    };
    for (const Damage& damage : damages) {
        std::string damaged = good;
        damaged[damage.at] = damage.byte;
        EXPECT_FALSE(DecodedCacheFile::Decode(EncodeCacheFile({damaged}))) << damage.what;
    }
}

// The body after the header starts with one 4-byte offset per record, counted from where the first
// record begins; the records follow.
TEST(ResultCodecTest, RecordsThatDoNotFollowOneAnotherAreRefused) {
    const std::string a = EncodeRecord("/c/a.bms", IdentityOf(1), CachedResult{});
    const std::string b = EncodeRecord("/c/b.bms", IdentityOf(2), CachedResult{});
    const std::string good = EncodeCacheFile({a, b});
    ASSERT_TRUE(DecodedCacheFile::Decode(good));
    constexpr std::size_t kHeaderSize = 32;
    // The file with the second offset set to `offset`, its checksum made anew.
    const auto with_second_offset = [&](std::uint32_t offset) {
        std::string body = good.substr(kHeaderSize);
        for (std::size_t i = 0; i < 4; ++i) {
            // Lowest byte first, into bytes 4 to 7, the second entry: 300 (0x12C) becomes 2C 01 00
            // 00.
            body[4 + i] = static_cast<char>(offset >> (8 * i) & 0xFF);
        }
        std::string file = good.substr(0, kHeaderSize) + body;
        const std::uint64_t checksum = CacheChecksum(body);
        for (std::size_t i = 0; i < 8; ++i) {
            // The checksum covers the body alone and fills the header's last 8 bytes, 24 to 31, so
            // writing it does not alter what it was computed from.
            file[24 + i] = static_cast<char>(checksum >> (8 * i) & 0xFF);
        }
        return file;
    };
    ASSERT_TRUE(DecodedCacheFile::Decode(with_second_offset(static_cast<std::uint32_t>(a.size()))))
        << "the file made anew with its own offset is whole";
    // In turn: both records at the same place, an overlap of one byte, a gap of one byte, the very
    // end of the records with nothing left for the second, and the largest 32-bit offset, where
    // adding a size in 32 bits would wrap round.
    for (const std::size_t offset : {std::size_t{0}, a.size() - 1, a.size() + 1,
                                     a.size() + b.size(), std::size_t{0xFFFFFFFF}}) {
        EXPECT_FALSE(
            DecodedCacheFile::Decode(with_second_offset(static_cast<std::uint32_t>(offset))))
            << offset;
    }
}

}  // namespace
}  // namespace korvel
