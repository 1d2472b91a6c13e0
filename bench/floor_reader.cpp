// The reading floor of a list run: reads every file named on standard input
// (NUL-separated, as `find -print0` gives them) to its end and does nothing
// else, on THREADS threads with one reused buffer each. A list run has to do
// at least this much; the benchmarks run it beside korvel-list.
//
//   find DIR -iname '*.bms' -type f -print0 | floor_reader [THREADS]
//
// Prints the number of files and bytes read to standard error. Exits 1 when a
// file could not be read, so a benchmark never times a floor that skipped
// work.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;  // as the header reader's chunk

// Hands out the names read from standard input, one at a time, to any thread.
class Names {
public:
    bool Next(std::string& name) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!std::getline(std::cin, name, '\0')) {
            return false;
        }
        return true;
    }

private:
    std::mutex m_mutex;
};

struct Totals {
    std::atomic<std::size_t> files{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> failed{false};
};

void ReadAll(Names& names, Totals& totals) {
    std::vector<char> buffer(kBufferSize);
    std::string name;
    while (names.Next(name)) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            totals.failed = true;
            continue;
        }
        std::size_t bytes = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                totals.failed = totals.failed || got < 0;
                break;
            }
            bytes += static_cast<std::size_t>(got);
        }
        ::close(fd);
        ++totals.files;
        totals.bytes += bytes;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 2;
    if (threads < 1) {
        std::cerr << "usage: floor_reader [THREADS]\n";
        return 2;
    }
    Names names;
    Totals totals;
    std::vector<std::thread> readers;
    readers.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        readers.emplace_back([&] { ReadAll(names, totals); });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    std::cerr << "floor_reader: " << totals.files << " files, " << totals.bytes << " bytes\n";
    return totals.failed ? 1 : 0;
}
