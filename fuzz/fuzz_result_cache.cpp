// The result cache's reader on any bytes: it reads what a cache file holds,
// or nothing, never past the bytes there are. And what is kept comes back
// the same through the bytes written: the input's bytes as a chart's path,
// values and details, added to what the input held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cache/result_cache.h"
#include "cache/result_codec.h"
#include "fuzz_support.h"

namespace {

using korvel::ChartHeader;
using korvel::ResultCache;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

constexpr std::int64_t kNow = std::int64_t{1700000000} * 1000000000;

korvel::fs::FileIdentity Identity(std::size_t size) {
    korvel::fs::FileIdentity identity;
    identity.inode = 1;
    identity.size = size;
    return identity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<korvel::DecodedCacheFile> decoded = korvel::DecodedCacheFile::Decode(bytes);
    Check(!decoded || decoded->Count() <= size / 32, "more records than the bytes can hold",
          {Shown{"file", bytes}});
    ResultCache cache = ResultCache::FromBytes(bytes);
    const korvel::fs::NativeString path(bytes.begin(), bytes.end());
    cache.Find(path, Identity(size), true);

    ResultCache::Result kept;
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        kept.header.values[field] = bytes.substr(0, size * field / 4);
        kept.header.found[field] = (size >> field & 1u) != 0;
    }
    if (size % 2 == 1) {
        // Digests as the reader makes them: 32 and 64 hex characters.
        std::string hex = korvel::LowerHex(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           std::min<std::size_t>(bytes.size(), 32));
        hex.resize(64, '0');
        kept.hashes = korvel::ChartHashes{hex.substr(0, 32), hex};
    }
    if (size % 3 == 0) {
        // Details, their texts and file names the input's bytes.
        korvel::ChartDetails& details = kept.details.emplace();
        details.notes = static_cast<std::uint32_t>(size);
        details.length = static_cast<double>(size) / 7;
        details.subtitle = bytes.substr(0, size / 2);
        details.total = static_cast<double>(size) / 3;
        kept.used_files = {bytes, bytes.substr(size / 3)};
    }
    cache.Keep(path, Identity(size), kept);
    ResultCache again = ResultCache::FromBytes(cache.ToBytes(kNow));
    const std::optional<ResultCache::Result> back = again.Find(path, Identity(size), false);
    Check(back && back->header.values == kept.header.values &&
              back->header.found == kept.header.found &&
              back->hashes.has_value() == kept.hashes.has_value() &&
              (!kept.hashes || (back->hashes->md5 == kept.hashes->md5 &&
                                back->hashes->sha256 == kept.hashes->sha256)) &&
              back->details.has_value() == kept.details.has_value() &&
              back->used_files == kept.used_files &&
              (!kept.details || (back->details->notes == kept.details->notes &&
                                 back->details->length == kept.details->length &&
                                 back->details->subtitle == kept.details->subtitle &&
                                 back->details->total == kept.details->total)),
          "a result kept does not come back the same", {Shown{"path", bytes}});
    return 0;
}
