// A grid control on Win32: an owner-data list view in report view, which
// keeps no rows of its own and asks the GridRows for the cells in view.
//
// It only shows; what the user does with it comes to the dialog as the list
// view's notifications, which the layer reads (see Win32WindowLayer).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "win32_headers.h"  // first: commctrl.h needs windows.h

#include <commctrl.h>

#include "window_layer.h"

namespace korvel::ui {

class ListViewGrid {
public:
    // Takes list view `window` (of a dialog built from a kGrid template):
    // whole rows selected, drawn through a buffer so that scrolling does not
    // flicker.
    explicit ListViewGrid(HWND window);

    HWND Window() const { return m_window; }

    // Replaces the columns; `dialog` turns their widths from dialog units
    // into pixels. No column shows a sort mark after.
    void SetColumns(HWND dialog, const std::vector<GridColumn>& columns);
    // Shows `rows` (nullptr: none) from the top, nothing selected.
    void SetRows(const GridRows* rows);
    // The sort mark on `column` (-1: none), up for ascending.
    void SetSortMark(int column, bool ascending);
    // The selected rows, in ascending order.
    std::vector<std::size_t> Selection() const;
    // Selects `row` alone, gives it the focus mark and scrolls it into view;
    // a row past the end: nothing.
    void SelectRow(std::size_t row);
    // Selects every row.
    void SelectAll();
    // The row Enter acts on: the one with the focus mark if it is selected,
    // else the first selected one; nothing when none is.
    std::optional<std::size_t> CurrentRow() const;

    // Answers the list view's LVN_GETDISPINFOW: the text of the cell it asks
    // for, in a buffer kept until the next question.
    void AnswerDisplayInfo(NMLVDISPINFOW& info);

private:
    std::size_t RowCount() const;

    HWND m_window;
    const GridRows* m_rows = nullptr;
    std::wstring m_cell;  // the last cell handed out: the list view reads it after the answer
};

}  // namespace korvel::ui
