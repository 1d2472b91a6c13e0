// GridView: the grid control, a table of whole rows over a GridModel.
//
// Several rows may be selected; nothing is edited and Qt sorts nothing: a
// click on a column's header is handed on, and the mark shows only what
// SetSortMark says. Double-click or Enter on a row activates it (Enter then
// presses no default button), Ctrl+C asks for a copy. Only what the user does
// is handed on, never what the program sets. Rows are all of one height and
// nothing is measured per row, so a grid of 100,000 rows opens at once.
#pragma once

#include <QTableView>
#include <cstddef>
#include <functional>
#include <vector>

#include "grid_model.h"

namespace korvel::ui {

class GridView : public QTableView {
    Q_OBJECT

public:
    // What the user does to the grid.
    struct Handlers {
        std::function<void(std::size_t column)> header_click;
        std::function<void(std::size_t row)> activate;
        std::function<void()> selection_change;
        std::function<void()> copy;
    };

    GridView(QWidget* parent, Handlers handlers);

    // Replaces the columns, `widths` in pixels, one for each of `columns`.
    void SetColumns(std::vector<GridModel::Column> columns, const std::vector<int>& widths);
    // Shows `rows` anew: nothing selected, scrolled to the top.
    void SetRows(const GridRows* rows);
    // The sort mark on `column`; -1: none.
    void SetSortMark(int column, bool ascending);
    // The selected rows, in ascending order.
    std::vector<std::size_t> SelectedRows() const;
    // Selects `row` alone, makes it current and scrolls it into view; a row
    // the grid does not have selects nothing.
    void SelectOnly(std::size_t row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowSortMark();

    Handlers m_handlers;
    GridModel m_model;
    int m_quiet = 0;  // above 0 while the program changes the grid
    int m_sortColumn = -1;
    bool m_ascending = true;
};

}  // namespace korvel::ui
