// The digests on Windows: BCrypt (bcrypt.dll), the system's own.
#include <windows.h>
// windows.h first: bcrypt.h builds on its types.
#include <bcrypt.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "charts/chart_digest.h"

namespace korvel {

namespace {

constexpr std::size_t kMd5Size = 16;
constexpr std::size_t kSha256Size = 32;

// An algorithm provider, opened once for the whole process: opening one is
// slow, and one serves every thread (hash objects do not, and each digest
// has its own).
class Provider {
public:
    explicit Provider(LPCWSTR algorithm) {
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_handle, algorithm, nullptr, 0))) {
            m_handle = nullptr;
        }
    }
    ~Provider() {
        if (m_handle != nullptr) {
            ::BCryptCloseAlgorithmProvider(m_handle, 0);
        }
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    BCRYPT_ALG_HANDLE get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

// One digest under way; the system keeps its state.
class Hash {
public:
    explicit Hash(const Provider& provider) {
        if (provider.get() == nullptr) {
            throw std::runtime_error("BCrypt offers no MD5 or SHA-256");
        }
        const NTSTATUS status =
            ::BCryptCreateHash(provider.get(), &m_handle, nullptr, 0, nullptr, 0, 0);
        if (!BCRYPT_SUCCESS(status)) {
            throw std::bad_alloc();
        }
    }
    ~Hash() { ::BCryptDestroyHash(m_handle); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    void Add(const char* data, std::size_t size) {
        // BCrypt takes at most 4 GiB less one byte at a time.
        constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
        while (size > 0) {
            const std::size_t piece = std::min(size, kMostAtOnce);
            auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data));
            if (!BCRYPT_SUCCESS(::BCryptHashData(m_handle, bytes, static_cast<ULONG>(piece), 0))) {
                throw std::runtime_error("BCrypt could not digest a chart");
            }
            data += piece;
            size -= piece;
        }
    }

    std::string Finish(std::size_t size) {
        unsigned char digest[kSha256Size] = {};
        if (!BCRYPT_SUCCESS(::BCryptFinishHash(m_handle, digest, static_cast<ULONG>(size), 0))) {
            throw std::runtime_error("BCrypt could not digest a chart");
        }
        return LowerHex(digest, size);
    }

private:
    BCRYPT_HASH_HANDLE m_handle = nullptr;
};

const Provider& Md5Provider() {
    static const Provider provider(BCRYPT_MD5_ALGORITHM);
    return provider;
}

const Provider& Sha256Provider() {
    static const Provider provider(BCRYPT_SHA256_ALGORITHM);
    return provider;
}

}  // namespace

struct ChartDigest::State {
    Hash md5{Md5Provider()};
    Hash sha256{Sha256Provider()};
};

ChartDigest::ChartDigest() : m_state(std::make_unique<State>()) {}

ChartDigest::~ChartDigest() = default;

void ChartDigest::Add(const char* data, std::size_t size) {
    m_state->md5.Add(data, size);
    m_state->sha256.Add(data, size);
}

ChartHashes ChartDigest::Finish() {
    ChartHashes hashes;
    hashes.md5 = m_state->md5.Finish(kMd5Size);
    hashes.sha256 = m_state->sha256.Finish(kSha256Size);
    return hashes;
}

}  // namespace korvel
