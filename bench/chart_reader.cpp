// The chart reading of a list run alone: reads every chart named on standard
// input (NUL-separated, as `find -print0` gives them) with ReadChartAt, on
// THREADS threads, asking for what MODE names, and keeps nothing. Run beside
// floor_reader on the same charts, it shows what the reading costs over the
// floor with and without the details.
//
//   find DIR -iname '*.bms' -type f -print0 | chart_reader header|details|hashes [THREADS]
//
// Prints the number of charts and of notes read to standard error. Exits 1
// when a chart could not be read.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "charts/chart_reading.h"
#include "fs/file_error.h"

namespace {

class Names {
public:
    bool Next(std::string& name) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<bool>(std::getline(std::cin, name, '\0'));
    }

private:
    std::mutex m_mutex;
};

struct Totals {
    std::atomic<std::size_t> charts{0};
    std::atomic<std::size_t> notes{0};
    std::atomic<bool> failed{false};
};

void ReadAll(Names& names, korvel::ReadingWants wants, Totals& totals) {
    korvel::ChartEntry entry;
    while (names.Next(entry.path)) {
        entry.native = entry.path;
        try {
            const korvel::ChartReading reading = korvel::ReadChartAt(entry, wants);
            if (reading.details) {
                totals.notes += reading.details->notes;
            }
            ++totals.charts;
        } catch (const korvel::FileError&) {
            totals.failed = true;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
    korvel::ReadingWants wants;
    wants.details = mode == "details";
    wants.hashes = mode == "hashes";
    if ((mode != "header" && !wants.details && !wants.hashes) || threads < 1) {
        std::cerr << "usage: chart_reader header|details|hashes [THREADS]\n";
        return 2;
    }
    Names names;
    Totals totals;
    std::vector<std::thread> readers;
    readers.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        readers.emplace_back([&] { ReadAll(names, wants, totals); });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    std::cerr << "chart_reader: " << totals.charts << " charts, " << totals.notes << " notes\n";
    return totals.failed ? 1 : 0;
}
