// Grids on Win32 through the window layer, in the list and table windows
// opened over the main dialog as the program opens them: the owner-data list
// view's rows and cells, the columns and sort marks, and what the user does
// (header clicks, double clicks, Enter, selections, Ctrl+C) told to the
// dialog, what the program does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_templates.h"
#include "recording_events.h"
#include "resource.h"
#include "win32_test_loop.h"
#include "win32_window_layer.h"

namespace korvel::ui {
namespace {

using testing::RecordingEvents;
using testing::Settle;

// Rows "r<row>c<column>", the last column ending in a character beyond the
// BMP (U+1D11E, a surrogate pair in UTF-16).
class NumberedRows : public GridRows {
public:
    explicit NumberedRows(std::size_t count) : m_count(count) {}
    std::size_t RowCount() const override { return m_count; }
    std::string CellText(std::size_t row, std::size_t column) const override {
        std::string cell = "r" + std::to_string(row) + "c" + std::to_string(column);
        return column == 2 ? cell + "\xF0\x9D\x84\x9E" : cell;
    }

private:
    std::size_t m_count;
};

const std::vector<GridColumn> kColumns{
    {"\x83\x5e\x83\x43\x83\x67\x83\x8b", 120, false},  // タイトル in Shift_JIS
    {"Lv", 30, true},
    {"BPM", 40, true},
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_main = m_layer.Open(res::IDD_MAIN, m_below);
        ASSERT_NE(m_main, nullptr);
    }
    void TearDown() override {
        if (m_dialog != nullptr) {
            ::DestroyWindow(m_dialog);
        }
        ::DestroyWindow(m_main);
    }

    // Opens dialog `template_id` over the main one, with grid `id` of
    // kColumns and `rows`.
    void OpenWithGrid(int template_id, int id, const GridRows& rows) {
        m_dialog = m_layer.Open(template_id, m_events);
        ASSERT_NE(m_dialog, nullptr);
        m_grid = ::GetDlgItem(m_dialog, id);
        m_layer.SetGridColumns(id, kColumns);
        m_layer.SetGridRows(id, &rows);
        Settle(m_layer);
    }

    std::wstring Cell(int row, int column) const {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        ::SendMessageW(m_grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&item));
        return text;
    }

    // The sort flags of each header item.
    std::vector<int> SortFlags() const {
        const HWND header = ListView_GetHeader(m_grid);
        std::vector<int> flags;
        for (int i = 0; i < Header_GetItemCount(header); ++i) {
            HDITEMW item{};
            item.mask = HDI_FORMAT;
            Header_GetItem(header, i, &item);
            flags.push_back(item.fmt & (HDF_SORTUP | HDF_SORTDOWN));
        }
        return flags;
    }

    // Sends the dialog notification `code` of the grid, as the list view
    // does.
    void Notify(NMHDR& header, UINT code) const {
        header.hwndFrom = m_grid;
        header.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_grid));
        header.code = code;
        ::SendMessageW(m_dialog, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }

    Win32WindowLayer m_layer{::GetModuleHandleW(nullptr)};
    RecordingEvents m_below;
    RecordingEvents m_events;
    HWND m_main = nullptr;
    HWND m_dialog = nullptr;
    HWND m_grid = nullptr;
};

TEST_F(GridTest, AskedForTheCellsOnlyAndShowsThemUnderTheColumns) {
    const NumberedRows rows(100000);
    OpenWithGrid(res::IDD_CATALOG, res::IDC_LIST, rows);
    wchar_t name[32] = {};
    ::GetClassNameW(m_grid, name, 32);
    EXPECT_EQ(std::wstring(name), L"SysListView32");
    const LONG style = ::GetWindowLongW(m_grid, GWL_STYLE);
    EXPECT_EQ(style & (LVS_TYPEMASK | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL),
              LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
    EXPECT_NE(ListView_GetExtendedListViewStyle(m_grid) & LVS_EX_FULLROWSELECT, 0u);

    EXPECT_EQ(ListView_GetItemCount(m_grid), 100000);
    EXPECT_EQ(Cell(0, 0), L"r0c0");
    EXPECT_EQ(Cell(99999, 1), L"r99999c1");
    EXPECT_EQ(Cell(12, 2), L"r12c2\U0001D11E");

    // The columns: titles, widths from dialog units, numbers to the right
    // (the list view's first column is always flush left).
    const HWND header = ListView_GetHeader(m_grid);
    ASSERT_EQ(Header_GetItemCount(header), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t title[32] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = 32;
        ASSERT_TRUE(ListView_GetColumn(m_grid, i, &column));
        RECT width{0, 0, kColumns[static_cast<std::size_t>(i)].width, 0};
        ::MapDialogRect(m_dialog, &width);
        EXPECT_EQ(column.cx, width.right);
        EXPECT_EQ(std::wstring(title), i == 0 ? L"タイトル" : i == 1 ? L"Lv" : L"BPM");
        if (i > 0) {
            EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
        }
    }

    // New rows: the new count and cells, from the top, none selected.
    m_layer.SelectGridRow(res::IDC_LIST, 500);
    const NumberedRows fewer(3);
    m_layer.SetGridRows(res::IDC_LIST, &fewer);
    EXPECT_EQ(ListView_GetItemCount(m_grid), 3);
    EXPECT_EQ(Cell(2, 0), L"r2c0");
    EXPECT_TRUE(m_layer.GetGridSelection(res::IDC_LIST).empty());
    EXPECT_EQ(ListView_GetTopIndex(m_grid), 0);
    m_layer.SetGridRows(res::IDC_LIST, nullptr);
    EXPECT_EQ(ListView_GetItemCount(m_grid), 0);
    Settle(m_layer);
    EXPECT_TRUE(m_events.selection_changes.empty()) << "the program's, not the user's";
}

TEST_F(GridTest, HeaderClicksAndSortMarks) {
    const NumberedRows rows(10);
    OpenWithGrid(res::IDD_CATALOG, res::IDC_LIST, rows);
    NMLISTVIEW click{};
    click.iItem = -1;
    click.iSubItem = 2;
    Notify(click.hdr, LVN_COLUMNCLICK);
    EXPECT_EQ(m_events.header_clicks,
              (std::vector<std::pair<int, std::size_t>>{{res::IDC_LIST, 2}}));

    EXPECT_EQ(SortFlags(), (std::vector<int>{0, 0, 0}));
    m_layer.SetGridSortMark(res::IDC_LIST, 2, false);
    EXPECT_EQ(SortFlags(), (std::vector<int>{0, 0, HDF_SORTDOWN}));
    m_layer.SetGridSortMark(res::IDC_LIST, 0, true);
    EXPECT_EQ(SortFlags(), (std::vector<int>{HDF_SORTUP, 0, 0}));
    m_layer.SetGridSortMark(res::IDC_LIST, -1, true);
    EXPECT_EQ(SortFlags(), (std::vector<int>{0, 0, 0}));
}

TEST_F(GridTest, DoubleClickAndEnterActivateTheRowAndPressNoButton) {
    // The table window has a default button (比較) that Enter would press.
    const NumberedRows rows(20);
    OpenWithGrid(res::IDD_TABLES, res::IDC_ENTRIES, rows);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(m_grid, 4, &row, LVIR_LABEL));
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    ::SendMessageW(m_grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::SendMessageW(m_grid, WM_LBUTTONUP, 0, at);
    Settle(m_layer);
    EXPECT_EQ(m_events.activations,
              (std::vector<std::pair<int, std::size_t>>{{res::IDC_ENTRIES, 4}}));

    m_events.activations.clear();
    m_layer.SelectGridRow(res::IDC_ENTRIES, 7);
    ::SetFocus(m_grid);
    ::PostMessageW(m_grid, WM_KEYDOWN, VK_RETURN, 1);
    Settle(m_layer);
    EXPECT_EQ(m_events.activations,
              (std::vector<std::pair<int, std::size_t>>{{res::IDC_ENTRIES, 7}}));
    EXPECT_TRUE(m_events.commands.empty()) << "Enter in the grid pressed a button";

    // Nothing selected: Enter does nothing.
    m_events.activations.clear();
    m_layer.SetGridRows(res::IDC_ENTRIES, &rows);
    ::PostMessageW(m_grid, WM_KEYDOWN, VK_RETURN, 1);
    Settle(m_layer);
    EXPECT_TRUE(m_events.activations.empty());
    EXPECT_TRUE(m_events.commands.empty());
}

TEST_F(GridTest, SelectionRoundTripAndOnlyTheUsersChangesAreTold) {
    const NumberedRows rows(1000);
    OpenWithGrid(res::IDD_CATALOG, res::IDC_LIST, rows);
    m_layer.SelectGridRow(res::IDC_LIST, 900);
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST), std::vector<std::size_t>{900});
    EXPECT_EQ(ListView_GetNextItem(m_grid, -1, LVNI_FOCUSED), 900);
    RECT client{};
    ::GetClientRect(m_grid, &client);
    RECT row{};
    ListView_GetItemRect(m_grid, 900, &row, LVIR_BOUNDS);
    EXPECT_GE(row.top, 0) << "scrolled into view";
    EXPECT_LE(row.bottom, client.bottom);
    m_layer.SelectGridRow(res::IDC_LIST, 5000);  // past the end: none
    EXPECT_TRUE(m_layer.GetGridSelection(res::IDC_LIST).empty());
    Settle(m_layer);
    EXPECT_TRUE(m_events.selection_changes.empty());

    // The user selects three rows, with the state changes the list view
    // tells: one change for the dialog.
    ListView_SetItemState(m_grid, 3, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(m_grid, 1, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(m_grid, 8, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(m_events.selection_changes.empty()) << "told once, from the queue";
    Settle(m_layer);
    EXPECT_EQ(m_events.selection_changes, std::vector<int>{res::IDC_LIST});
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST), (std::vector<std::size_t>{1, 3, 8}));

    // A range by Shift: the owner-data list view tells it in one notice,
    // and one of the focus alone is no change of selection.
    m_events.selection_changes.clear();
    NMLVODSTATECHANGE range{};
    range.iFrom = 10;
    range.iTo = 20;
    range.uOldState = LVIS_FOCUSED;
    Notify(range.hdr, LVN_ODSTATECHANGED);
    Settle(m_layer);
    EXPECT_TRUE(m_events.selection_changes.empty());
    range.uOldState = 0;
    range.uNewState = LVIS_SELECTED;
    Notify(range.hdr, LVN_ODSTATECHANGED);
    Settle(m_layer);
    EXPECT_EQ(m_events.selection_changes, std::vector<int>{res::IDC_LIST});
}

TEST_F(GridTest, ControlCCopiesAndControlASelectsAll) {
    const NumberedRows rows(50);
    OpenWithGrid(res::IDD_CATALOG, res::IDC_LIST, rows);
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const BYTE control_before = keys[VK_CONTROL];
    const auto press = [&](WPARAM key, bool control) {
        keys[VK_CONTROL] = control ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::SendMessageW(m_grid, WM_KEYDOWN, key, 1);
    };
    press('C', false);
    EXPECT_TRUE(m_events.copies.empty());
    press('C', true);
    EXPECT_EQ(m_events.copies, std::vector<int>{res::IDC_LIST});
    press('A', true);
    keys[VK_CONTROL] = control_before;
    ::SetKeyboardState(keys);
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST).size(), 50u);
    Settle(m_layer);
    EXPECT_EQ(m_events.selection_changes, std::vector<int>{res::IDC_LIST});
}

}  // namespace
}  // namespace korvel::ui
