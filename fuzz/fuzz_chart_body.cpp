// The body reader over fuzzed charts: the details may not depend on how the
// reads are cut, a reader reused from chart to chart gives what a fresh one
// would, and what comes out always holds together: no more long notes than
// notes, a key mode exactly where there are notes, a finite length, the BPMs
// in order, the files used sorted, each once and never empty.
//
// Input: byte 0 bit 0 makes the chart a .pms one; bytes 1-2 the cut of the
// short reads (little-endian, 0 for none), byte 3 the longest short read less
// one; the chart is the rest.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "charts/chart_body.h"
#include "charts/chart_reading.h"
#include "fuzz_support.h"
#include "text/line_reader.h"

namespace {

using korvel::ChartDetails;
using korvel::ChartReading;
using korvel::Text;
using korvel::TextView;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

constexpr std::size_t kControlBytes = 4;

// Hands out `bytes` in reads of at most `longest` bytes, none crossing `cut`.
class ChoppedSource : public korvel::ByteSource {
public:
    ChoppedSource(TextView bytes, std::size_t cut, std::size_t longest)
        : m_bytes(bytes), m_cut(cut), m_longest(longest) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        std::size_t count = std::min({size, m_longest, m_bytes.size() - m_pos});
        if (m_pos < m_cut) {
            count = std::min(count, m_cut - m_pos);
        }
        std::memcpy(buffer, m_bytes.data() + m_pos, count);
        m_pos += count;
        return count;
    }

private:
    TextView m_bytes;
    std::size_t m_pos = 0;
    std::size_t m_cut;
    std::size_t m_longest;
};

bool SameDetails(const ChartDetails& a, const ChartDetails& b) {
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.keys == b.keys && a.notes == b.notes && a.long_notes == b.long_notes &&
           same(a.length, b.length) && same(a.bpm.start, b.bpm.start) &&
           same(a.bpm.min, b.bpm.min) && same(a.bpm.max, b.bpm.max) &&
           same(a.bpm.main, b.bpm.main) && a.random == b.random && a.subtitle == b.subtitle &&
           a.difficulty == b.difficulty && a.total == b.total && a.rank == b.rank &&
           a.defexrank == b.defexrank && a.lntype == b.lntype && a.lnobj == b.lnobj &&
           a.stagefile == b.stagefile && a.banner == b.banner && a.backbmp == b.backbmp &&
           a.preview == b.preview;
}

void CheckHolds(const ChartReading& reading, TextView chart) {
    const Shown start{"chart start", chart.substr(0, 512)};
    Check(reading.details.has_value(), "no details where asked for", {start});
    const ChartDetails& d = *reading.details;
    Check(d.long_notes <= d.notes, "more long notes than notes", {start});
    Check(d.keys.has_value() == (d.notes > 0), "a key mode without notes or notes without one",
          {start});
    Check(std::isfinite(d.length) && d.length >= 0, "a length that is no time", {start});
    Check(d.bpm.min > 0 && d.bpm.min <= d.bpm.start && d.bpm.start <= d.bpm.max &&
              d.bpm.min <= d.bpm.main && d.bpm.main <= d.bpm.max,
          "BPMs out of order", {start});
    Check(!d.difficulty || (*d.difficulty >= 1 && *d.difficulty <= 5), "a difficulty past 1-5",
          {start});
    const std::vector<Text>& used = reading.used_files;
    Check(std::is_sorted(used.begin(), used.end()) &&
              std::adjacent_find(used.begin(), used.end()) == used.end(),
          "used files not sorted or not each once", {start});
    for (const Text& file : used) {
        Check(!file.empty() && file.size() <= korvel::kLongestValue, "a used file empty or long",
              {start, Shown{"file", file}});
    }
}

std::size_t Little16(const std::uint8_t* bytes) {
    return static_cast<std::size_t>(bytes[0]) | static_cast<std::size_t>(bytes[1]) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t control[kControlBytes] = {};
    const std::size_t control_size = std::min(size, kControlBytes);
    std::memcpy(control, data, control_size);
    const TextView chart(reinterpret_cast<const char*>(data) + control_size, size - control_size);
    const TextView name = (control[0] & 1u) != 0 ? "chart.pms" : "chart.bms";
    korvel::ReadingWants wants;
    wants.details = true;

    korvel::MemorySource whole(chart);
    const ChartReading at_once = korvel::ReadChartFile(whole, wants, name);
    CheckHolds(at_once, chart);

    ChoppedSource chopped(chart, Little16(control + 1), control[3] + 1u);
    const ChartReading in_pieces = korvel::ReadChartFile(chopped, wants, name);
    Check(SameDetails(*at_once.details, *in_pieces.details) &&
              at_once.used_files == in_pieces.used_files,
          "short reads give other details than one read",
          {Shown{"chart start", chart.substr(0, 512)}});

    // The reader of this thread has read the chart twice; a fresh one reads
    // it the same.
    korvel::ChartBodyReader fresh;
    korvel::MemorySource again(chart);
    const korvel::ChartHeader header = korvel::ReadChartHeader(again, fresh);
    ChartDetails details;
    std::vector<Text> used;
    fresh.Finish(header.encoding, (control[0] & 1u) != 0, details, used);
    Check(SameDetails(*at_once.details, details) && at_once.used_files == used,
          "a reused reader gives other details than a fresh one",
          {Shown{"chart start", chart.substr(0, 512)}});
    return 0;
}
