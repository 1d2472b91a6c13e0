// The list window's rows at 100,000 charts, beside the least a sort by title
// can cost:
//
//   Build          the rows as the grid shows them at first (the run's order)
//   SortTitle      a click on タイトル: every title made a cell once, folded,
//                  and the order stable-sorted over them
//   FilterFirst    the first filter text typed: each row's searched fields
//                  gathered once, then looked through
//   FilterAgain    a later keystroke: the fields looked through again
//   FilterKeys     a key mode chosen (each row's details read once)
//   BaselineSort   std::stable_sort of the titles as UTF-8 strings, copied
//                  in untimed: what sorting by the text alone costs
//
// The rows are Shift_JIS, as a list run of a Japanese collection makes
// them, with their details. Report the median of the repetitions and the
// ratio SortTitle / BaselineSort:
//
//   build/release/bench/catalog_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true    (one line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog_list.h"
#include "list/chart_row.h"
#include "output/list_layout.h"
#include "output/row_texts.h"

namespace {

using korvel::ChartHeader;
using korvel::ChartRow;
using korvel::Text;

constexpr std::size_t kRows = 100000;

// Titles from pieces: Shift_JIS words, ASCII words of either case and
// numbers, so that many share a start, as real titles do.
Text MakeTitle(std::mt19937& rng) {
    static const char* const kWords[] = {"\x8D\xF7\x82\xCC\x96\xE9",  // 桜の夜
                                         "\x83\x5C\x83\x74\x83\x67",  // ソフト
                                         "Star",
                                         "light",
                                         "NIGHT",
                                         "rain",
                                         "Tin",
                                         "Orchard",
                                         "the",
                                         "of",
                                         "[ANOTHER]",
                                         "-2nd-"};
    Text title;
    const int words = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < words; ++i) {
        title += i == 0 ? "" : " ";
        title += kWords[rng() % std::size(kWords)];
    }
    title += " " + std::to_string(rng() % 1000);
    return title;
}

std::vector<ChartRow> MakeRows() {
    std::mt19937 rng(7);
    std::vector<ChartRow> rows(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        ChartRow& row = rows[i];
        row.entry.juke = "Juke " + std::to_string(i / 5000);
        row.entry.path =
            "/bms/Juke " + std::to_string(i / 5000) + "/song" + std::to_string(i) + "/hyper.bms";
        row.header.values[ChartHeader::kTitle] = MakeTitle(rng);
        row.header.values[ChartHeader::kArtist] = "Artist " + std::to_string(rng() % 3000);
        row.header.values[ChartHeader::kGenre] = "Genre " + std::to_string(rng() % 50);
        row.header.values[ChartHeader::kPlayLevel] = std::to_string(1 + rng() % 12);
        row.header.found.fill(true);
        korvel::ChartDetails details;
        details.keys = rng() % 3 == 0 ? korvel::KeyMode::k5 : korvel::KeyMode::k7;
        details.notes = static_cast<std::uint32_t>(rng() % 3000);
        details.length = static_cast<double>(60 + rng() % 120);
        details.subtitle = "[HYPER]";
        row.details = korvel::RowDetails(details);
    }
    return rows;
}

const std::vector<ChartRow>& Rows() {
    static const std::vector<ChartRow> rows = MakeRows();
    return rows;
}

const korvel::ListLayout kLayout{"/bms", false, false, false, true, true};

void Build(benchmark::State& state) {
    for (auto _ : state) {
        korvel::ui::CatalogList list(Rows(), kLayout);
        benchmark::DoNotOptimize(list.RowCount());
    }
}
BENCHMARK(Build)->Unit(benchmark::kMillisecond);

void SortTitle(benchmark::State& state) {
    korvel::ui::CatalogList list(Rows(), kLayout);
    for (auto _ : state) {
        list.SortBy(korvel::ui::kColumnTitle);
        benchmark::DoNotOptimize(list.CellText(0, korvel::ui::kColumnTitle));
    }
}
BENCHMARK(SortTitle)->Unit(benchmark::kMillisecond);

void FilterFirst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<korvel::ui::CatalogList>(Rows(), kLayout);
        state.ResumeTiming();
        list->SetFilter("star", korvel::ui::KeyFilter::kAll);
        benchmark::DoNotOptimize(list->RowCount());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FilterFirst)->Unit(benchmark::kMillisecond);

void FilterAgain(benchmark::State& state) {
    korvel::ui::CatalogList list(Rows(), kLayout);
    list.SetFilter("s", korvel::ui::KeyFilter::kAll);
    for (auto _ : state) {
        list.SetFilter("star", korvel::ui::KeyFilter::kAll);
        benchmark::DoNotOptimize(list.RowCount());
    }
}
BENCHMARK(FilterAgain)->Unit(benchmark::kMillisecond);

void FilterKeys(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<korvel::ui::CatalogList>(Rows(), kLayout);
        state.ResumeTiming();
        list->SetFilter("", korvel::ui::KeyFilter::k5);
        benchmark::DoNotOptimize(list->RowCount());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FilterKeys)->Unit(benchmark::kMillisecond);

void BaselineSort(benchmark::State& state) {
    std::vector<std::string> titles;
    for (const ChartRow& row : Rows()) {
        titles.push_back(korvel::ValueUtf8(row.header, ChartHeader::kTitle).value_or(""));
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> sorted = titles;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
        state.PauseTiming();
        sorted = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BaselineSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
