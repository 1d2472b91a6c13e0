// The MD5 and SHA-256 digests of a chart file's bytes, as difficulty tables
// match charts by them. The system's own code computes them: OpenSSL's
// libcrypto on Linux (chart_digest_openssl.cpp), BCrypt on Windows
// (chart_digest_bcrypt.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace korvel {

// The digests of all the bytes of a chart file, in lower-case hex.
struct ChartHashes {
    std::string md5;
    std::string sha256;
};

// Both digests of a stream of bytes, fed in pieces.
class ChartDigest {
public:
    // Throws std::bad_alloc, or std::runtime_error when the system offers
    // neither digest.
    ChartDigest();
    ~ChartDigest();
    ChartDigest(const ChartDigest&) = delete;
    ChartDigest& operator=(const ChartDigest&) = delete;

    // Adds `size` bytes at `data` to both digests.
    void Add(const char* data, std::size_t size);

    // The digests of every byte added; the object is not to be used after.
    ChartHashes Finish();

private:
    struct State;  // the system's side
    std::unique_ptr<State> m_state;
};

// `size` bytes at `bytes` in lower-case hex.
std::string LowerHex(const unsigned char* bytes, std::size_t size);

}  // namespace korvel
