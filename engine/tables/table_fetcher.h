// Fetching a table's files over http and https: libcurl on Linux
// (table_fetcher_curl.cpp), WinHTTP on Windows (table_fetcher_winhttp.cpp).
// Both check certificates against the system's own, always.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvel {

struct FetchLimits {
    int connect_timeout_ms = 15 * 1000;
    int file_timeout_ms = 120 * 1000;                            // the whole transfer of a file
    std::uint64_t most_bytes = std::uint64_t{64} * 1024 * 1024;  // after decompression
    int most_redirects = 5;
};

// The text of `bytes` as a limit: "64 MiB", "1 KiB", "100 bytes".
std::string LimitText(std::uint64_t bytes);

// The host of http(s) address `address` ("example.org:8080").
std::string HostOfAddress(const std::string& address);

// The cause of a fetch that ran out of time, naming both limits.
std::string TimedOutText(const FetchLimits& limits);

struct FetchedFile {
    std::string bytes;
    std::string address;  // where it came from at last, after redirects
};

// A fetch that failed; the message is its cause in a few words ("HTTP status
// 404", "name lookup of example.org failed", "timed out after 120 s").
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TableFetcher {
public:
    virtual ~TableFetcher() = default;
    // The file at http(s) address `address`, redirects followed. A status
    // other than 2xx, a transfer that breaks a limit, any other failure:
    // FetchError. Never reads more than `limits.most_bytes` (plus one
    // buffer) into memory.
    virtual FetchedFile Fetch(const std::string& address, const FetchLimits& limits) = 0;
};

// The system's fetcher.
std::unique_ptr<TableFetcher> SystemTableFetcher();

}  // namespace korvel
