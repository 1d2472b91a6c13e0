// The results of charts read before, so that listing an unchanged collection
// again opens no chart.
//
// A result (a chart's header, and its hashes and details where they were
// read) is
// kept with the chart's native path and its identity on disk
// (fs::FileIdentity). It is used again only for a chart of the same path and
// identity, and only when the chart was last modified at least two seconds
// before the result was kept: a chart written again within one tick of a
// coarse clock could otherwise keep its identity. The results of one search
// folder live in one file of the cache folder (fs::CacheFolder), written
// whole through a temporary file (its bytes: cache/result_codec.h); a file
// that is missing, damaged, of another version or not the user's own is
// taken for an empty one and written anew. Nothing here throws for a cache
// file: a cache that cannot be read or written costs time, never a run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/result_codec.h"
#include "fs/file_system.h"

namespace korvel {

namespace fs {
class CacheDirectory;
}

// The time now in the clock of fs::FileIdentity's times; fs::FileClockNow
// unless a test sets the time.
using FileClock = std::function<std::int64_t()>;

class ResultCache {
public:
    using Result = CachedResult;

    // A cache that holds nothing and is never written.
    ResultCache() = default;

    // The cache of the charts of search folder `folder` (native, absolute), in
    // the user's cache folder; one that holds nothing and is never written
    // when there is no cache folder. Results are kept at the times `clock`
    // tells.
    static ResultCache ForFolder(const fs::NativeString& folder,
                                 FileClock clock = fs::FileClockNow);

    // The cache kept in file `path`.
    static ResultCache InFile(fs::NativeString path, FileClock clock = fs::FileClockNow);

    // The cache of the bytes of a cache file, never written: what the reader
    // makes of any bytes.
    static ResultCache FromBytes(std::string file);

    // The result kept for the chart at `native` whose identity is `identity`,
    // when there is one to trust; with hashes when `need_hashes`, with
    // details when `need_details`. A result found is kept again by Save.
    std::optional<Result> Find(const fs::NativeString& native, const fs::FileIdentity& identity,
                               bool need_hashes, bool need_details = false);

    // Keeps the result of the chart at `native`, read now with identity
    // `identity` (one the chart had all through the read).
    void Keep(const fs::NativeString& native, const fs::FileIdentity& identity, Result result);

    // Writes the results found or kept since the cache was opened, and only
    // those: charts no longer listed drop out. They are kept at the clock's
    // time now. False when the file could not be written.
    bool Save() const;

    // The bytes Save writes, with the results kept at `now_ns`.
    std::string ToBytes(std::int64_t now_ns) const;

private:
    struct Kept {
        fs::NativeString native;
        fs::FileIdentity identity;
        Result result;
    };

    // A result found or kept, in the order the run took them.
    struct Taken {
        bool found = false;     // a record of the file, else a result kept
        std::size_t index = 0;  // in the file, or in m_kept
    };

    void Load(std::optional<std::string> file);
    // The record of the file for native path bytes `path`.
    std::optional<std::size_t> RecordOf(std::string_view path);

    fs::NativeString m_path;  // empty: never written
    // The cache folder opened, when the file is one of it: m_path is then
    // the file's name in it.
    std::shared_ptr<const fs::CacheDirectory> m_folder;
    FileClock m_clock;
    std::optional<DecodedCacheFile> m_file;  // the file as read, when its checks passed
    std::vector<std::size_t> m_byPath;       // records in path order, made when first needed
    std::size_t m_next = 0;                  // the record after the one found last
    std::vector<Taken> m_order;
    std::vector<Kept> m_kept;
    // Every chart so far found where the file has it, and nothing kept.
    bool m_unchanged = false;
};

// The cache file of search folder `folder` in cache folder `cache_folder`.
fs::NativeString CacheFileOf(const fs::NativeString& cache_folder, const fs::NativeString& folder);

}  // namespace korvel
