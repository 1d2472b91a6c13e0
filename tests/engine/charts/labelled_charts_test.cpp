// How well the header reader tells a chart's encoding, on a sample of the
// charts of known encoding that bench/generate_labelled_charts.py makes from
// Debian's word lists (made with --sample; the encoding benchmark measures
// the full set beside ICU's detector and uchardet). Fails when the reader
// reads more charts wrong than the program aims at.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "charts/chart_header.h"
#include "text/line_reader.h"

namespace korvel {
namespace {

using Encoding = ChartHeader::Encoding;

struct Labelled {
    std::string kind;
    std::string bytes;
};

// The records "%% <class> <n>" LF and the chart's bytes.
std::vector<Labelled> ReadSample() {
    std::ifstream in(KORVEL_LABELLED_CHARTS, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Labelled> charts;
    for (std::size_t pos = all.find("%% "); pos != std::string::npos;) {
        const std::size_t line_end = all.find('\n', pos);
        const std::string head = all.substr(pos + 3, line_end - pos - 3);
        const std::size_t next = all.find("\n%% ", line_end);
        const std::size_t end = next == std::string::npos ? all.size() : next + 1;
        charts.push_back(
            {head.substr(0, head.find(' ')), all.substr(line_end + 1, end - line_end - 1)});
        pos = next == std::string::npos ? next : next + 1;
    }
    return charts;
}

Encoding Truth(const std::string& kind) {
    if (kind.compare(0, 5, "cp949") == 0) {
        return Encoding::kCp949;
    }
    return kind.compare(0, 4, "utf8") == 0 ? Encoding::kUtf8 : Encoding::kShiftJis;
}

TEST(LabelledCharts, EncodingsAreToldAsWellAsAimedAt) {
    const std::vector<Labelled> charts = ReadSample();
    ASSERT_EQ(charts.size(), 1100u) << KORVEL_LABELLED_CHARTS;
    std::map<std::string, std::map<Encoding, int>> told;
    for (const Labelled& chart : charts) {
        MemorySource source(chart.bytes);
        ++told[chart.kind][ReadChartHeader(source).encoding];
    }
    for (const auto& [kind, counts] : told) {
        int total = 0;
        for (const auto& [encoding, count] : counts) {
            total += count;
        }
        const auto right = counts.find(Truth(kind));
        const int wrong = total - (right == counts.end() ? 0 : right->second);
        std::printf("%-10s %3d charts: %3d Shift_JIS, %3d CP949, %3d UTF-8\n", kind.c_str(), total,
                    counts.count(Encoding::kShiftJis) ? counts.at(Encoding::kShiftJis) : 0,
                    counts.count(Encoding::kCp949) ? counts.at(Encoding::kCp949) : 0,
                    counts.count(Encoding::kUtf8) ? counts.at(Encoding::kUtf8) : 0);
        if (kind == "cp949-word") {
            // A Korean word of one or two syllables whose bytes also read as
            // likely half-width katakana stays Shift_JIS when in doubt: under
            // 2 charts in 100 of the full set. No more than 3 in this sample.
            EXPECT_LE(wrong * 100, total * 3) << kind;
        } else if (kind == "cp949") {
            EXPECT_LE(wrong * 100, total * 2) << kind;
        } else {
            // At most one chart in a thousand.
            EXPECT_LE(wrong * 1000, total) << kind;
        }
    }
    for (const char* kind : {"sjis-kana", "sjis-kana-word", "sjis-kana-short", "sjis-mixed"}) {
        EXPECT_EQ(told[kind].count(Encoding::kCp949), 0u) << kind << " read as Korean";
    }
}

}  // namespace
}  // namespace korvel
