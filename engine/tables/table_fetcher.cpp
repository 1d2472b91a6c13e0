/*
 * Formats the limits, hosts and timeouts named in fetch failure messages, as plain text helpers
 * shared by the fetchers of both platforms.
 */
#include "tables/table_fetcher.h"

namespace korvel {

std::string LimitText(std::uint64_t bytes) {
    constexpr std::uint64_t kKiB = 1024;
    // Units are used for exact multiples only, so no limit is rounded: 1536 stays "1536 bytes".
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) {
        return std::to_string(bytes / kKiB) + " KiB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string HostOfAddress(const std::string& address) {
    std::size_t begin = address.find("://");
    // Without "://" the host is taken from the start of the text.
    begin = begin == std::string::npos ? 0 : begin + 3;
    const std::size_t end = address.find_first_of("/?#", begin);
    std::string host = address.substr(begin, end == std::string::npos ? end : end - begin);
    if (const std::size_t at = host.rfind('@'); at != std::string::npos) {
        host.erase(0, at + 1);  // no user name or password in a message
    }
    return host;
}

namespace {

std::string Seconds(int ms) {
    // 15000 gives "15 s", but 1500 gives "1500 ms" to stay exact.
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

std::string TimedOutText(const FetchLimits& limits) {
    return "timed out (" + Seconds(limits.connect_timeout_ms) + " to connect, " +
           Seconds(limits.file_timeout_ms) + " for the file)";
}

}  // namespace korvel
