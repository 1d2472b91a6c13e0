/*
 * Keeps fetched table files in a folder so that they can be read back by address. Each address
 * gets one file, named after its digest, with a short head of text lines followed by the bytes as
 * fetched. Keep writes that layout and Find takes it apart in the same order, treating whatever
 * does not fit as no copy. Without a folder no path can be formed, and both do nothing. Two
 * helpers put times and ages into words for display.
 */
#include "tables/kept_tables.h"

#include <ctime>
#include <string_view>
#include <utility>

#include "charts/chart_digest.h"
#include "fs/cache_files.h"
#include "fs/path_names.h"

namespace korvel {

namespace {

// Find compares this text byte for byte, so a file written under another first line is not read as
// a copy.
constexpr std::string_view kMagic = "korvel kept table file 1\n";
// Room for the lines before the bytes: the two addresses and the numbers.
constexpr std::size_t kMostHead = std::size_t{64} * 1024;

// The next line of `rest` (without its line feed), taken off it; nothing
// when no line feed is left.
std::optional<std::string_view> TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
}

// At most 19 digits are taken, since the largest such number still fits 64 bits while one of 20
// might not. A sign or a blank makes the text no number.
std::optional<std::uint64_t> NumberOf(std::string_view text) {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    return number;
}

}  // namespace

KeptTables::KeptTables(std::optional<fs::NativeString> folder) : m_folder(std::move(folder)) {}

std::optional<fs::NativeString> KeptTables::PathOf(const std::string& address) const {
    if (!m_folder) {
        return std::nullopt;
    }
    ChartDigest digest;
    digest.Add(address.data(), address.size());
    // Hex digits make a legal file name whatever the address contains. Only half of the digest is
    // used, so the name alone does not prove the address; that is why the file also holds it in
    // full.
    const std::string name = digest.Finish().sha256.str().substr(0, 32) + ".table";
    return fs::JoinPath(*m_folder, fs::NativeString(name.begin(), name.end()));
}

std::optional<KeptCopy> KeptTables::Find(const std::string& address,
                                         std::uint64_t most_bytes) const {
    const std::optional<fs::NativeString> path = PathOf(address);
    if (!path) {
        return std::nullopt;
    }
    // The caller's limit is for the table's bytes alone, so the room for the head is added to it.
    const std::optional<std::string> file =
        fs::ReadCacheFile(*path, 0, [&](std::string_view) { return most_bytes + kMostHead; });
    if (!file) {
        return std::nullopt;
    }
    std::string_view rest = *file;
    if (rest.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    rest.remove_prefix(kMagic.size());
    // Each call moves `rest` past one line, so the order must match the one Keep writes. After
    // four lines `rest` is exactly the bytes, which may contain line feeds themselves.
    const auto kept_address = TakeLine(rest);
    const auto final_address = TakeLine(rest);
    const auto fetched = TakeLine(rest);
    const auto size = TakeLine(rest);
    const std::optional<std::uint64_t> fetched_number = fetched ? NumberOf(*fetched) : std::nullopt;
    const std::optional<std::uint64_t> size_number = size ? NumberOf(*size) : std::nullopt;
    // Another address of the same name, or a copy cut short, is no copy.
    if (!kept_address || *kept_address != address || !final_address || !fetched_number ||
        !size_number || *size_number != rest.size()) {
        return std::nullopt;
    }
    KeptCopy copy;
    copy.bytes = std::string(rest);
    copy.address = std::string(*final_address);
    copy.fetched = static_cast<std::int64_t>(*fetched_number);
    return copy;
}

// A negative time is turned away as well, because NumberOf reads digits only and Find could not
// restore it.
void KeptTables::Keep(const std::string& address, const KeptCopy& copy) const {
    const std::optional<fs::NativeString> path = PathOf(address);
    // An address of many lines cannot be told back: it is not kept.
    if (!path || address.find('\n') != std::string::npos ||
        copy.address.find('\n') != std::string::npos || copy.fetched < 0) {
        return;
    }
    std::string file(kMagic);
    file += address + "\n" + copy.address + "\n" + std::to_string(copy.fetched) + "\n" +
            std::to_string(copy.bytes.size()) + "\n";
    file += copy.bytes;
    fs::WriteCacheFile(*path, file);
}

std::string IsoTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    // The two platforms' functions take their arguments in opposite order.
    gmtime_s(&parts, &time);
#else
    gmtime_r(&time, &parts);
#endif
    char text[32];
    // Zero seconds gives "1970-01-01T00:00:00Z".
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// A time in the future counts as zero seconds. Each unit starts at two of its kind, so 119 gives
// "119 seconds", 120 "2 minutes" and 7200 "2 hours"; the singular occurs only for one second.
// Fractions are cut off: 179 is still "2 minutes".
std::string AgeText(std::int64_t then, std::int64_t now) {
    const std::int64_t seconds = now > then ? now - then : 0;
    const auto counted = [](std::int64_t count, const char* unit) {
        return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
    };
    if (seconds < 120) {
        return counted(seconds, "second");
    }
    if (seconds < std::int64_t{2} * 3600) {
        return counted(seconds / 60, "minute");
    }
    if (seconds < std::int64_t{2} * 86400) {
        return counted(seconds / 3600, "hour");
    }
    return counted(seconds / 86400, "day");
}

}  // namespace korvel
