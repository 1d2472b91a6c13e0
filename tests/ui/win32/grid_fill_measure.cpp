// Measures the list window's grid under Windows or Wine (on a display): how
// long a shown owner-data grid takes to show 100,000 rows until painted, to
// show them again in another order (a sort), and to bring the last row into
// view; beside it, the same rows put into an ordinary list view one by one,
// the way a list view is usually filled. Prints the figures and the ratio.
// Usage: grid_fill_measure [ROWS] [RUNS]   (scripts/windows/measure-grid)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "resource.h"
#include "text/utf16.h"
#include "win32_window_layer.h"

namespace {

using korvel::ui::GridColumn;
using korvel::ui::GridRows;

// Chart-like rows: a Japanese title, an artist, a level, a BPM, a folder.
std::string CellOf(std::size_t chart, std::size_t column) {
    // Every cell is computed from the chart number alone, so no row text is stored. Chart 1000
    // gives "artist 23" (1000 % 977), level 5 (1000 % 12 + 1), BPM 160 (120 + 1000 % 80) and "pack
    // 20" (1000 / 50) in the folder.
    switch (column) {
        case 0:
            return "\xE8\xAD\x9C\xE9\x9D\xA2 " + std::to_string(chart) + " [ANOTHER]";
        case 1:
            return "artist " + std::to_string(chart % 977);
        case 2:
            return std::to_string(chart % 12 + 1);
        case 3:
            return std::to_string(120 + chart % 80);
        default:
            return "D:\\BMS\\pack " + std::to_string(chart / 50) + "\\song " +
                   std::to_string(chart);
    }
}

// The rows in `order`, counting the cells asked for.
class OrderedRows : public GridRows {
public:
    // Entry r of the order is the chart shown in row r. The vector is taken by value, so the
    // caller may rearrange its own afterwards.
    explicit OrderedRows(std::vector<std::size_t> order) : m_order(std::move(order)) {}
    std::size_t RowCount() const override { return m_order.size(); }
    std::string CellText(std::size_t row, std::size_t column) const override {
        ++asked;
        return CellOf(m_order[row], column);
    }
    // Mutable because CellText is const. The measuring loop resets it before a showing and reads
    // it after.
    mutable std::size_t asked = 0;

private:
    std::vector<std::size_t> m_order;
};

// The order must match the cases of CellOf, which is asked by column index.
const std::vector<GridColumn> kColumns{
    {"title", 160, false}, {"artist", 90, false},  {"Lv", 24, true},
    {"BPM", 30, true},     {"folder", 140, false},
};

// A time in milliseconds, of use only as a difference between two calls. The frequency is fetched
// on the first call and kept; at 10,000,000 counts a second, 25,000 counts make 2.5 ms.
double Now() {
    static LARGE_INTEGER frequency{};
    if (frequency.QuadPart == 0) {
        ::QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Lets the window system finish what is queued (painting included).
void Drain() {
    MSG message;
    // PeekMessageW does not wait, so the loop ends as soon as nothing is pending.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; with an even
// count the upper middle value is taken, so {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The window layer needs a receiver for dialog events; this one ignores them, so no handler work
// adds to the timings.
class Nothing : public korvel::ui::DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int /*id*/) override {}
    void OnSysCommand(unsigned /*id*/) override {}
    bool PreTranslateMessage(const korvel::ui::KeyMessage& /*message*/) override { return false; }
};

// The same rows put into an ordinary list view of the same size, item by
// item, until painted; in milliseconds.
double FillOrdinaryListView(HWND beside, std::size_t count) {
    RECT place{};
    ::GetWindowRect(beside, &place);
    // Placed exactly over the given window, so about as much has to be painted. Without
    // LVS_OWNERDATA the control keeps the text of every item itself, which is the cost being
    // compared.
    const HWND list =
        ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | WS_VISIBLE | LVS_REPORT, place.left,
                          place.top, place.right - place.left, place.bottom - place.top, nullptr,
                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        // A named, writable string, because pszText is a non-const pointer that must stay valid
        // during the insert.
        std::wstring title = korvel::win32::WideFromUtf8(kColumns[i].title.c_str());
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        column.cx = kColumns[i].width * 2;
        column.pszText = title.data();
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
    // Creation and the first painting are finished before the clock starts.
    Drain();
    // The timed span includes making the cell texts and converting them to UTF-16. Redrawing is
    // off during the fill, so the rows are painted once at the end and not after each insert.
    const double start = Now();
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // In a list view that is not owner-data this only reserves room; the items still have to be
    // inserted.
    ListView_SetItemCount(list, static_cast<int>(count));
    for (std::size_t row = 0; row < count; ++row) {
        std::wstring text = korvel::win32::WideFromUtf8(CellOf(row, 0));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = text.data();
        // The insert sets column 0 only; the returned index is where the other columns' texts go.
        const int index = ListView_InsertItem(list, &item);
        for (std::size_t column = 1; column < kColumns.size(); ++column) {
            std::wstring cell = korvel::win32::WideFromUtf8(CellOf(row, column));
            ListView_SetItemText(list, index, static_cast<int>(column), cell.data());
        }
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    ::UpdateWindow(list);
    // UpdateWindow has painted the list before it returns, so the painting is counted.
    const double elapsed = Now() - start;
    ::DestroyWindow(list);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 and ends in the usage message below.
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    // At least one row and one run are needed: the last row is count - 1, and the medians and
    // minimums read from lists with one entry per run.
    if (count == 0 || runs <= 0) {
        std::fprintf(stderr, "usage: grid_fill_measure [ROWS] [RUNS]\n");
        return 2;
    }
    korvel::ui::Win32WindowLayer layer(::GetModuleHandleW(nullptr));
    Nothing events;
    const HWND dialog = layer.Open(korvel::res::IDD_CATALOG, events);
    if (dialog == nullptr) {
        std::fprintf(stderr, "the list window could not be opened\n");
        return 1;
    }
    const HWND grid = ::GetDlgItem(dialog, korvel::res::IDC_LIST);
    layer.SetGridColumns(korvel::res::IDC_LIST, kColumns);
    Drain();

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Holds a copy of the ascending order, so the reversal below changes only what `reordered`
    // gets: with 100,000 rows, its row 0 is chart 99,999.
    OrderedRows rows(order);
    std::reverse(order.begin(), order.end());
    OrderedRows reordered(order);

    std::vector<double> first;
    std::vector<double> again;
    std::vector<double> last_row;
    std::size_t asked_per_show = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from an empty grid, and draining paints it empty before the clock
        // starts.
        layer.SetGridRows(korvel::res::IDC_LIST, nullptr);
        Drain();
        rows.asked = 0;
        double start = Now();
        layer.SetGridRows(korvel::res::IDC_LIST, &rows);
        ::UpdateWindow(grid);
        first.push_back(Now() - start);
        // Read before the other rows are shown. Each run overwrites it, so the last run's count is
        // printed.
        asked_per_show = rows.asked;

        start = Now();
        // The grid still shows `rows` here, so this times replacing one order with another, as
        // after a sort.
        layer.SetGridRows(korvel::res::IDC_LIST, &reordered);
        ::UpdateWindow(grid);
        again.push_back(Now() - start);

        start = Now();
        // The grid was just given new rows, so bringing the last one into view is part of what is
        // timed.
        layer.SelectGridRow(korvel::res::IDC_LIST, count - 1);
        ::UpdateWindow(grid);
        last_row.push_back(Now() - start);
        // Leftover messages are handled outside the timed spans.
        Drain();
    }
    // Filled only once, after the runs, and while the dialog still exists, since the grid's
    // rectangle gives the list its place.
    const double ordinary = FillOrdinaryListView(grid, count);

    std::printf("rows: %zu, runs: %d (median, min in ms)\n", count, runs);
    std::printf("owner-data grid, SetGridRows until painted: %.2f, %.2f\n", Median(first),
                *std::min_element(first.begin(), first.end()));
    std::printf("owner-data grid, reordered rows until painted: %.2f, %.2f\n", Median(again),
                *std::min_element(again.begin(), again.end()));
    std::printf("owner-data grid, last row selected and shown: %.2f, %.2f\n", Median(last_row),
                *std::min_element(last_row.begin(), last_row.end()));
    std::printf("cells asked for by one showing: %zu\n", asked_per_show);
    std::printf("ordinary list view filled item by item until painted (once): %.1f\n", ordinary);
    // Sets the single ordinary fill against the median first showing: 500 ms against 2 ms would
    // print 250.
    std::printf("ratio ordinary / owner-data: %.0f\n", ordinary / Median(first));
    ::DestroyWindow(dialog);
    return 0;
}
