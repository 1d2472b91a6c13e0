// The header reader beside baselines on the same charts in memory, so that
// the cost of telling a chart's encoding can be read off:
//
//   LineFeeds     memchr over every byte for the line ends: the floor of any
//                 reader that looks at each line (what `cat` does, less the
//                 copying).
//   LinesOnly     the line reader and the key test alone, Shift_JIS only: the
//                 header reading as it was before UTF-8 charts were read.
//   Header        ReadChartHeader: the same, plus telling the encoding (the
//                 UTF-8 and Korean checks) and the other readings of key
//                 lines with high bytes while their encodings are open.
//   Details       ReadChartFile with the details: the header, and every note
//                 line handed to the body reader, which counts and times.
//
// Each runs over the same charts in Shift_JIS (charts:0), their UTF-8 twins
// (charts:1) and Korean twins in CP949 (charts:2); bytes per second are
// reported.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "charts/chart_header.h"
#include "charts/chart_reading.h"
#include "text/line_reader.h"

namespace {

using korvel::ChartHeader;
using korvel::MemorySource;
using korvel::Text;
using korvel::TextLineReader;
using korvel::TextView;

constexpr int kCharts = 500;

enum Kind { kShiftJis, kUtf8, kKorean, kKinds };

// A chart of about 70 KB, as chart editors write them: a header with a
// Japanese (or Korean) title, then note lines.
std::string MakeChart(std::mt19937& rng, Kind kind) {
    std::string chart = "\r\n*---------------------- HEADER FIELD\r\n\r\n#PLAYER 1\r\n";
    switch (kind) {
        case kShiftJis:
            chart += "#GENRE \x83\x65\x83\x4E\x83\x6D\r\n";  // テクノ
            chart += "#TITLE \x8D\xF7\x82\xCC\x96\xE9\r\n";  // 桜の夜
            break;
        case kUtf8:
            chart += "#GENRE \xE3\x83\x86\xE3\x82\xAF\xE3\x83\x8E\r\n";
            chart += "#TITLE \xE6\xA1\x9C\xE3\x81\xAE\xE5\xA4\x9C\r\n";
            break;
        default:
            chart += "#GENRE \xC5\xD7\xC5\xA9\xB3\xEB\r\n";           // 테크노
            chart += "#TITLE \xBA\xA2\xB2\xC9\xC0\xC7 \xB9\xE3\r\n";  // 벚꽃의 밤
            break;
    }
    chart += "#ARTIST Tin Orchard\r\n#BPM 150\r\n#PLAYLEVEL 7\r\n#RANK 2\r\n";
    for (int i = 1; i < 200; ++i) {
        chart += "#WAV" + std::to_string(i) + " sound" + std::to_string(i) + ".wav\r\n";
    }
    std::uniform_int_distribution<int> pick(0, 7);
    static const char* const kPairs[] = {"00", "00", "00", "01", "02", "03", "0A", "1F"};
    for (int measure = 0; chart.size() < std::size_t{70} * 1024; ++measure) {
        chart += "#" + std::to_string(100 + measure % 900) + "11:";
        for (int pair = 0; pair < 16; ++pair) {
            chart += kPairs[pick(rng)];
        }
        chart += "\r\n";
    }
    return chart;
}

const std::vector<std::string>& Charts(std::int64_t kind) {
    static const auto make = [](Kind of) {
        std::mt19937 rng(1);
        std::vector<std::string> charts;
        charts.reserve(kCharts);
        for (int i = 0; i < kCharts; ++i) {
            charts.push_back(MakeChart(rng, of));
        }
        return charts;
    };
    static const std::array<std::vector<std::string>, kKinds> charts = {make(kShiftJis),
                                                                        make(kUtf8), make(kKorean)};
    return charts.at(static_cast<std::size_t>(kind));
}

std::int64_t TotalBytes(const std::vector<std::string>& charts) {
    std::int64_t total = 0;
    for (const std::string& chart : charts) {
        total += static_cast<std::int64_t>(chart.size());
    }
    return total;
}

void LineFeeds(benchmark::State& state) {
    const auto& charts = Charts(state.range(0));
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const std::string& chart : charts) {
            const char* next = chart.data();
            const char* end = next + chart.size();
            while (const void* found =
                       std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
                next = static_cast<const char*>(found) + 1;
                ++lines;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(charts));
}

// The header reading of Shift_JIS charts only: lines, and the key test on
// the few that can hold a key.
void LinesOnly(benchmark::State& state) {
    const auto& charts = Charts(state.range(0));
    for (auto _ : state) {
        std::size_t keys = 0;
        for (const std::string& chart : charts) {
            MemorySource source(chart);
            TextLineReader reader(source);
            TextView line;
            while (reader.Next(line)) {
                const TextView trimmed = korvel::TrimLeft(line);
                if (trimmed.size() >= 2 && trimmed[0] == '#' &&
                    std::strchr("GgTtPpAa", trimmed[1]) != nullptr) {
                    const Text upper = korvel::ToUpper(trimmed.substr(0, 10));
                    keys += upper.compare(0, 6, "#TITLE") == 0 ? 1U : 0U;
                }
            }
        }
        benchmark::DoNotOptimize(keys);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(charts));
}

void Header(benchmark::State& state) {
    const auto& charts = Charts(state.range(0));
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& chart : charts) {
            MemorySource source(chart);
            const ChartHeader header = korvel::ReadChartHeader(source);
            found += header.found[ChartHeader::kTitle] ? 1U : 0U;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(charts));
}

void Details(benchmark::State& state) {
    const auto& charts = Charts(state.range(0));
    korvel::ReadingWants wants;
    wants.details = true;
    for (auto _ : state) {
        std::size_t notes = 0;
        for (const std::string& chart : charts) {
            MemorySource source(chart);
            notes += korvel::ReadChartFile(source, wants, "chart.bms").details->notes;
        }
        benchmark::DoNotOptimize(notes);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(charts));
}

BENCHMARK(LineFeeds)->ArgName("charts")->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(LinesOnly)->ArgName("charts")->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(Header)->ArgName("charts")->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(Details)->ArgName("charts")->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
