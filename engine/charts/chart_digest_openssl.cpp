// The digests on Linux: OpenSSL's libcrypto, through EVP.
#include <openssl/evp.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "charts/chart_digest.h"

namespace korvel {

namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// The context is owned before anything else can fail, so the throw for a missing algorithm also
// frees it.
Context Start(const EVP_MD* kind) {
    Context context(EVP_MD_CTX_new());
    if (!context) {
        throw std::bad_alloc();
    }
    if (kind == nullptr || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1) {
        throw std::runtime_error("libcrypto offers no MD5 or SHA-256");
    }
    return context;
}

void Update(EVP_MD_CTX* context, const char* data, std::size_t size) {
    if (EVP_DigestUpdate(context, data, size) != 1) {
        throw std::runtime_error("libcrypto could not digest a chart");
    }
}

std::string Final(EVP_MD_CTX* context) {
    // Room for the longest digest libcrypto makes; `size` then gets the real length, e.g. 16 for
    // MD5, so LowerHex gives the 32 digits HexDigest<16> needs.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context, digest, &size) != 1) {
        throw std::runtime_error("libcrypto could not digest a chart");
    }
    return LowerHex(digest, size);
}

}  // namespace

// If starting `sha256` throws, the already built `md5` context is freed.
struct ChartDigest::State {
    Context md5 = Start(EVP_md5());
    Context sha256 = Start(EVP_sha256());
};

ChartDigest::ChartDigest() : m_state(std::make_unique<State>()) {}

// Defined here because unique_ptr can delete State only where it is complete.
ChartDigest::~ChartDigest() = default;

// A throw from the second Update leaves the digests fed with different bytes.
void ChartDigest::Add(const char* data, std::size_t size) {
    Update(m_state->md5.get(), data, size);
    Update(m_state->sha256.get(), data, size);
}

ChartHashes ChartDigest::Finish() {
    ChartHashes hashes;
    hashes.md5 = Final(m_state->md5.get());
    hashes.sha256 = Final(m_state->sha256.get());
    return hashes;
}

}  // namespace korvel
