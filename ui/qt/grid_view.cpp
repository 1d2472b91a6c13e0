/*
 * Shows a model's rows as a table selected by whole rows, and turns the user's clicks and keys
 * into calls of the handlers it was given. The constructor fixes the look and connects Qt's
 * signals; a handler left empty is skipped. Setters that change the columns, rows or selection
 * hold a Quiet, and the selection signal is passed on only while m_quiet is 0. The sort mark is
 * kept in m_sortColumn and m_ascending, and ShowSortMark copies it to the header whenever either
 * side may have changed.
 */
#include "grid_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <utility>

namespace korvel::ui {

namespace {

// Counts a change made by the program for as long as it lasts.
class Quiet {
public:
    // Counting, not a flag, lets one scope nest in another: the inner end leaves 1, still quiet.
    // The destructor counts down on every way out, early returns included; a copy would count down
    // twice, so copying is deleted.
    explicit Quiet(int& count) : m_count(count) { ++m_count; }
    ~Quiet() { --m_count; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int& m_count;
};

}  // namespace

GridView::GridView(QWidget* parent, Handlers handlers)
    : QTableView(parent), m_handlers(std::move(handlers)), m_model(this) {
    // Must come before the connection to selectionModel() below: setting a model gives the view a
    // new selection model, and a connection made to an earlier one would not carry over.
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab leaves the grid, as in any dialog
    // One height for every row, never measured from the cells: the view then
    // lays out 100,000 rows without asking for any of them.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Taken once, from the font the view has now: a font height of 16 gives rows of 22 pixels.
    rows->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    rows->setMinimumSectionSize(1);
    rows->hide();
    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    columns->setSortIndicatorShown(false);

    // The header turns its own mark on a click; the mark is the dialog's,
    // which sets it itself when it sorts.
    connect(columns, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                const Qt::SortOrder own = m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
                const int own_section = m_sortColumn < m_model.columnCount() ? m_sortColumn : -1;
                // ShowSortMark changes the header and so raises this signal again; the comparison
                // ends that. With the mark on column 2 ascending, a click on column 0 reports 0,
                // the mark is put back, and the second signal reports 2 ascending, which matches.
                // With no section marked the order does not matter.
                if (section != own_section || (section >= 0 && order != own)) {
                    ShowSortMark();
                }
            });
    connect(columns, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && m_handlers.header_click) {
            m_handlers.header_click(static_cast<std::size_t>(section));
        }
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_handlers.activate) {
            m_handlers.activate(static_cast<std::size_t>(index.row()));
        }
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_quiet == 0 && m_handlers.selection_change) {
            m_handlers.selection_change();
        }
    });
}

void GridView::SetColumns(std::vector<GridModel::Column> columns, const std::vector<int>& widths) {
    const Quiet quiet(m_quiet);
    m_model.SetColumns(std::move(columns));
    // The shorter list decides: three columns with two widths leave the third at the width the
    // header gives it.
    const int count = std::min(m_model.columnCount(), static_cast<int>(widths.size()));
    for (int column = 0; column < count; ++column) {
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
    // A new column count can bring the marked column in or out of range; m_sortColumn itself is
    // kept, so the mark can return with later columns.
    ShowSortMark();
}

void GridView::SetRows(const GridRows* rows) {
    const Quiet quiet(m_quiet);
    m_model.SetRows(rows);
    scrollToTop();
}

void GridView::SetSortMark(int column, bool ascending) {
    m_sortColumn = column;
    m_ascending = ascending;
    ShowSortMark();
}

void GridView::ShowSortMark() {
    QHeaderView* header = horizontalHeader();
    const bool shown = m_sortColumn >= 0 && m_sortColumn < m_model.columnCount();
    header->setSortIndicatorShown(shown);
    header->setSortIndicator(shown ? m_sortColumn : -1,
                             m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<std::size_t> GridView::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(static_cast<std::size_t>(row));
        }
    }
    // Ranges may overlap where the user extended a selection over another.
    std::sort(rows.begin(), rows.end());
    // unique drops only equal neighbours, hence the sort first: ranges 2-4 and 4-5 give 2, 3, 4,
    // 4, 5 and end as 2, 3, 4, 5.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void GridView::SelectOnly(std::size_t row) {
    const Quiet quiet(m_quiet);
    // Compared before the cast to int, so a huge value cannot turn into a valid or negative row.
    // Clearing the selection leaves the current index alone.
    if (row >= static_cast<std::size_t>(m_model.rowCount())) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model.index(static_cast<int>(row), 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // Taken even without a handler, or the base class would copy the current cell's text
        // itself.
        event->accept();
        if (m_handlers.copy) {
            m_handlers.copy();
        }
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taken here, so that it never reaches the dialog's default button.
        event->accept();
        // The current row counts here, not the selection: with several rows selected, one is
        // activated.
        const QModelIndex current = currentIndex();
        if (current.isValid() && m_handlers.activate) {
            m_handlers.activate(static_cast<std::size_t>(current.row()));
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace korvel::ui
