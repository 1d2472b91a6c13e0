// The digests of the system's own code (libcrypto on Linux, BCrypt on
// Windows) against the published test vectors, fed whole and in pieces.
#include "charts/chart_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace korvel {
namespace {

// Each call hashes with a fresh ChartDigest, and the last piece is cut to the bytes left: 43 bytes
// in pieces of 7 make six full pieces and one of 1. A piece of 0 would never advance the loop.
// Empty input skips Add altogether, so Finish alone must give the digest of nothing.
ChartHashes DigestInPieces(const std::string& bytes, std::size_t piece) {
    ChartDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return digest.Finish();
}

TEST(ChartDigestTest, KnownDigests) {
    const struct {
        std::string bytes;
        const char* md5;
        const char* sha256;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Bytes no text holds: NUL, 0x1A, a lone Shift_JIS lead byte.
        {std::string("\0\x1A\x81", 3), "add21f288c88b278a3e4137293bd73cd",
         "c0f950af7f98fa269482f49fb05a628170e097485da29495b8ee53b7eb3b7920"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 50));
        // Both digests work on 64-byte blocks, so pieces of 7 straddle block ends while 65536 is a
        // whole number of blocks. Size plus one passes everything in a single Add, and stays above
        // 0 for the empty case.
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{65536}, c.bytes.size() + 1}) {
            // Byte by byte, the million-byte case would take a million Add calls.
            if (piece == 1 && c.bytes.size() > 100000) {
                continue;
            }
            const ChartHashes hashes = DigestInPieces(c.bytes, piece);
            EXPECT_EQ(hashes.md5, c.md5) << "in pieces of " << piece;
            EXPECT_EQ(hashes.sha256, c.sha256) << "in pieces of " << piece;
        }
    }
}

TEST(ChartDigestTest, LowerHex) {
    // 0x00 and 0x0F need their leading zeros kept; 0xA5 and 0xFF have the top bit set and give
    // letters.
    const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(LowerHex(bytes, 4), "000fa5ff");
    EXPECT_EQ(LowerHex(bytes, 0), "");
}

}  // namespace
}  // namespace korvel
