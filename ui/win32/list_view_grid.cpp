/*
 * Drives an owner-data list view, which knows only how many rows there are and takes the cell text
 * from a GridRows held by pointer. SetRows announces the count; the control then asks for the
 * cells it draws, and AnswerDisplayInfo fetches them from m_rows. The rows object must therefore
 * outlive its use here, and SetRows must run again when its count changes. Selection and focus
 * live in the control, where the other methods read or set them.
 */
#include "list_view_grid.h"

#include <algorithm>
#include <climits>

#include "text/utf16.h"
#include "win32_text.h"

namespace korvel::ui {

namespace {

// The list view counts its rows in an int.
int ToItem(std::size_t row) {
    // A larger count is cut to INT_MAX, where a plain cast could turn negative.
    return static_cast<int>(std::min<std::size_t>(row, INT_MAX));
}

}  // namespace

ListViewGrid::ListViewGrid(HWND window) : m_window(window) {
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    // Given as both mask and value, so other extended styles stay as they are.
    ListView_SetExtendedListViewStyleEx(m_window, extended, extended);
}

void ListViewGrid::SetColumns(HWND dialog, const std::vector<GridColumn>& columns) {
    ::SendMessageW(m_window, WM_SETREDRAW, FALSE, 0);
    // Column 0 each time, as the remaining ones move down after a deletion; the call fails once
    // none is left, which ends the loop.
    while (ListView_DeleteColumn(m_window, 0)) {
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        RECT width{0, 0, columns[i].width, 0};
        ::MapDialogRect(dialog, &width);
        // A named local, because pszText points into it until the insert message returns.
        std::wstring title = ToScreen(columns[i].title);
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        // The list view sets its first column flush left whatever it is told.
        column.fmt = columns[i].numeric ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = width.right;
        column.pszText = title.data();
        column.iSubItem = static_cast<int>(i);
        ::SendMessageW(m_window, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    ::SendMessageW(m_window, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_window, nullptr, TRUE);
}

void ListViewGrid::SetRows(const GridRows* rows) {
    m_rows = rows;
    // Down to none first: the selection, the focus mark and the scroll
    // position of the rows before go with them.
    ListView_SetItemCountEx(m_window, 0, 0);
    ListView_SetItemCountEx(m_window, ToItem(RowCount()), 0);
    ::InvalidateRect(m_window, nullptr, TRUE);
}

void ListViewGrid::SetSortMark(int column, bool ascending) {
    const HWND header = ListView_GetHeader(m_window);
    const int count = Header_GetItemCount(header);
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // Read before it is written back, so the other format bits, such as the alignment,
        // survive.
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        // With column -1 no index matches, and the loop just clears the marks.
        if (i == column) {
            item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        }
        Header_SetItem(header, i, &item);
    }
}

std::vector<std::size_t> ListViewGrid::Selection() const {
    std::vector<std::size_t> rows;
    rows.reserve(static_cast<std::size_t>(ListView_GetSelectedCount(m_window)));
    for (int item = ListView_GetNextItem(m_window, -1, LVNI_SELECTED); item >= 0;
         item = ListView_GetNextItem(m_window, item, LVNI_SELECTED)) {
        rows.push_back(static_cast<std::size_t>(item));
    }
    return rows;
}

void ListViewGrid::SelectRow(std::size_t row) {
    // Item -1 means all items. This comes before the range check, so a row past the end still
    // clears the old selection.
    ListView_SetItemState(m_window, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= RowCount()) {
        return;
    }
    const int item = ToItem(row);
    ListView_SetItemState(m_window, item, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    // The selection mark is where a Shift selection starts; without this it would extend from an
    // earlier row.
    ListView_SetSelectionMark(m_window, item);
    ListView_EnsureVisible(m_window, item, FALSE);
}

void ListViewGrid::SelectAll() {
    ListView_SetItemState(m_window, -1, LVIS_SELECTED, LVIS_SELECTED);
}

std::optional<std::size_t> ListViewGrid::CurrentRow() const {
    // The focus can sit on a row that is not selected. With rows 2 and 5 selected and the focus on
    // 7, this finds nothing and the second search gives 2.
    int item = ListView_GetNextItem(m_window, -1, LVNI_FOCUSED | LVNI_SELECTED);
    if (item < 0) {
        item = ListView_GetNextItem(m_window, -1, LVNI_SELECTED);
    }
    if (item < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(item);
}

void ListViewGrid::AnswerDisplayInfo(NMLVDISPINFOW& info) {
    if ((info.item.mask & LVIF_TEXT) == 0) {
        return;
    }
    const auto row = static_cast<std::size_t>(info.item.iItem);
    // A cell out of range gets an empty text, so pszText still points at a valid string.
    if (info.item.iItem < 0 || info.item.iSubItem < 0 || row >= RowCount()) {
        m_cell.clear();
    } else {
        m_cell = win32::WideFromUtf8(
            m_rows->CellText(row, static_cast<std::size_t>(info.item.iSubItem)));
    }
    info.item.pszText = m_cell.data();
}

// Zero while there are no rows, which keeps AnswerDisplayInfo from reaching through a null m_rows.
std::size_t ListViewGrid::RowCount() const {
    return m_rows != nullptr ? m_rows->RowCount() : 0;
}

}  // namespace korvel::ui
