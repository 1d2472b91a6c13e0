// The MD5 and SHA-256 digests of a chart file's bytes, as difficulty tables
// match charts by them. The system's own code computes them: OpenSSL's
// libcrypto on Linux (chart_digest_openssl.cpp), BCrypt on Windows
// (chart_digest_bcrypt.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace korvel {

// A digest of `Bytes` bytes, held in place as its bytes: a collection of
// 100,000 charts would otherwise hold two small heap blocks of hex a chart.
// It is made of and shown as lower-case hex; text that is not 2 * `Bytes`
// hex digits (either case) makes an empty digest.
template <std::size_t Bytes>
class HexDigest {
public:
    HexDigest() = default;
    template <typename Chars,
              typename = std::enable_if_t<std::is_convertible_v<const Chars&, std::string_view>>>
    HexDigest(const Chars& chars) {  // NOLINT(google-explicit-constructor): the digest of its hex
        const std::string_view hex = chars;
        if (hex.size() != 2 * Bytes) {
            return;
        }
        for (std::size_t i = 0; i < Bytes; ++i) {
            const int high = DigitValue(hex[2 * i]);
            const int low = DigitValue(hex[2 * i + 1]);
            if (high < 0 || low < 0) {
                return;
            }
            m_bytes[i] = static_cast<unsigned char>(high * 16 + low);
        }
        m_set = true;
    }

    bool empty() const { return !m_set; }
    // Lower-case hex; empty for an empty digest.
    std::string str() const {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        if (m_set) {
            hex.reserve(2 * Bytes);
            for (const unsigned char byte : m_bytes) {
                hex += kDigits[byte >> 4];
                hex += kDigits[byte & 0xF];
            }
        }
        return hex;
    }

    friend bool operator==(const HexDigest& a, const HexDigest& b) {
        return a.m_set == b.m_set && a.m_bytes == b.m_bytes;
    }
    friend bool operator!=(const HexDigest& a, const HexDigest& b) { return !(a == b); }
    // The order of the hex texts.
    friend bool operator<(const HexDigest& a, const HexDigest& b) {
        return std::tie(a.m_set, a.m_bytes) < std::tie(b.m_set, b.m_bytes);
    }
    friend bool operator==(const HexDigest& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const HexDigest& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const HexDigest& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const HexDigest& digest) {
        return out << digest.str();
    }

private:
    static int DigitValue(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    std::array<unsigned char, Bytes> m_bytes{};
    bool m_set = false;
};

// The digests of all the bytes of a chart file, in lower-case hex.
struct ChartHashes {
    HexDigest<16> md5;
    HexDigest<32> sha256;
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
