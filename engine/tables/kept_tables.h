// The copies of fetched table files, kept so that a table can be read
// offline or when its site is down: one file each in the program's cache
// folder (tables/), named for the address, holding the address, where the
// file came from after redirects, when it was fetched, and its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fs/file_system.h"

namespace korvel {

struct KeptCopy {
    std::string bytes;
    std::string address;       // after redirects: what its references are taken against
    std::int64_t fetched = 0;  // seconds since 1970, UTC
};

class KeptTables {
public:
    // Copies in `folder`; none kept or found when there is no folder.
    explicit KeptTables(std::optional<fs::NativeString> folder);

    // The copy kept of `address`, if one is and it is whole and at most
    // `most_bytes` long.
    std::optional<KeptCopy> Find(const std::string& address, std::uint64_t most_bytes) const;

    // Keeps `copy` as the copy of `address`, in place of an older one. A
    // copy that cannot be kept is not: it costs a later offline read only.
    void Keep(const std::string& address, const KeptCopy& copy) const;

private:
    std::optional<fs::NativeString> PathOf(const std::string& address) const;

    std::optional<fs::NativeString> m_folder;
};

// `seconds` since 1970 as ISO 8601 in UTC: "2026-12-18T04:07:23Z".
std::string IsoTime(std::int64_t seconds);

// How long ago `then` was, seen at `now`: "5 minutes", "3 days".
std::string AgeText(std::int64_t then, std::int64_t now);

}  // namespace korvel
