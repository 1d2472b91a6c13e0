// The grid of the list window on the Qt side, offscreen: the time from
// SetGridRows on a shown window until the grid is painted, for a first
// showing and for a new order (a sort) of the same rows, with 100,000 rows of
// 11 columns beside a baseline of 100 rows. Prints the medians and ratios.
//
//   grid_view_bench [RUNS]
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "qt_dialog.h"
#include "qt_window_layer.h"
#include "resource.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kColumns = 11;

// Synthetic charts' cells, shown in `order` as the list window shows a sort.
class SyntheticRows : public korvel::ui::GridRows {
public:
    explicit SyntheticRows(const std::vector<std::size_t>& order) : m_order(order) {}
    std::size_t RowCount() const override { return m_order.size(); }
    std::string CellText(std::size_t row, std::size_t column) const override {
        const std::size_t chart = m_order[row];
        switch (column) {
            case 0:
                return "\xe8\xad\x9c\xe9\x9d\xa2 " + std::to_string(chart);  // 譜面
            case 1:
                return "Artist " + std::to_string(chart % 997);
            case 2:
                return std::to_string(chart % 12 + 1);
            default:
                return std::to_string(chart * column % 100000);
        }
    }

private:
    const std::vector<std::size_t>& m_order;
};

class NoEvents : public korvel::ui::DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int /*id*/) override {}
    void OnSysCommand(unsigned /*id*/) override {}
    bool PreTranslateMessage(const korvel::ui::KeyMessage& /*message*/) override { return false; }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Shows `rows` in the grid and waits until the window is idle and painted;
// the seconds it took.
double ShowAndPaint(korvel::ui::QtWindowLayer& layer, QWidget& window,
                    const korvel::ui::GridRows& rows) {
    const Clock::time_point start = Clock::now();
    layer.SetGridRows(korvel::res::IDC_LIST, &rows);
    QApplication::processEvents();
    window.grab();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
    double open = 0;
    double reorder = 0;
};

Times Measure(std::size_t row_count, int runs) {
    std::vector<double> opens;
    std::vector<double> reorders;
    std::vector<std::size_t> order(row_count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<std::size_t> reversed(order.rbegin(), order.rend());
    const SyntheticRows rows(order);
    const SyntheticRows sorted(reversed);
    for (int run = 0; run < runs; ++run) {
        korvel::ui::QtWindowLayer layer;
        NoEvents events;
        const std::unique_ptr<korvel::ui::QtDialog> window =
            layer.Open(korvel::res::IDD_CATALOG, events);
        std::vector<korvel::ui::GridColumn> columns;
        for (std::size_t column = 0; column < kColumns; ++column) {
            columns.push_back({"C" + std::to_string(column), 40, column >= 2});
        }
        layer.SetGridColumns(korvel::res::IDC_LIST, columns);
        window->show();
        QApplication::processEvents();
        window->grab();
        opens.push_back(ShowAndPaint(layer, *window, rows));
        reorders.push_back(ShowAndPaint(layer, *window, sorted));
    }
    return {Median(opens), Median(reorders)};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QApplication app(argc, argv);
    const Times baseline = Measure(100, runs);
    const Times large = Measure(100000, runs);
    std::printf("rows     open (ms)  reorder (ms)   medians of %d runs\n", runs);
    std::printf("100      %9.2f  %12.2f\n", baseline.open * 1000, baseline.reorder * 1000);
    std::printf("100000   %9.2f  %12.2f\n", large.open * 1000, large.reorder * 1000);
    std::printf("ratio    %9.2f  %12.2f\n", large.open / baseline.open,
                large.reorder / baseline.reorder);
    return 0;
}
