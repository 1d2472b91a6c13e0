// CatalogList: the rows of a list run as the list window's grid shows them,
// in the order and choice the user asked for. The cells are the output
// floor's texts (row_texts.h, row_cells.h), so the window shows what the CSV
// of the same rows holds.
//
// Sorting: a first click on a column sorts by it ascending, a second click on
// the same column descending; the sort is stable, so rows equal in that
// column keep the order they had. Columns of numbers (level, keys, notes,
// BPM, length, missing files) compare a cell that begins with a number by
// that number (2 before 10), then by the rest of its text; a cell that begins
// with none comes after them, by its text. Texts compare byte by byte in
// UTF-8 (code point order) with ASCII letters taken as lower case. Empty
// cells come last whichever way the sort goes, and so do the cells that hold
// no number after those that do.
//
// Filtering: a row is shown when the filter's text (ASCII letters of any
// case) is part of its title, artist, genre, juke or path below the search
// folder, and its key mode is the one chosen. The rows shown keep the sort's
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/chart_row.h"
#include "output/list_layout.h"
#include "window_layer.h"

namespace korvel::ui {

// The grid's columns, in order.
enum CatalogColumn : std::size_t {
    kColumnJuke,
    kColumnTitle,
    kColumnArtist,
    kColumnGenre,
    kColumnLevel,
    kColumnClear,
    kColumnKeys,
    kColumnNotes,
    kColumnBpm,
    kColumnLength,
    kColumnMissing,
    kColumnCount,
};

// The key modes the filter chooses from, in the order of its list.
enum class KeyFilter { kAll, k5, k7, k9, k10, k14, kUnknown };

// The columns' titles (Japanese), widths and alignment.
std::vector<GridColumn> CatalogColumns();
// The title of `column` in UTF-8, as a copy of rows heads them.
std::string CatalogColumnTitle(std::size_t column);

class CatalogList : public GridRows {
public:
    // Every row of `rows`, in their order. Both must outlive the list.
    CatalogList(const std::vector<ChartRow>& rows, const ListLayout& layout);

    // The rows shown.
    std::size_t RowCount() const override { return m_shown.size(); }
    std::string CellText(std::size_t row, std::size_t column) const override;
    // The chart of shown row `row`.
    const ChartRow& ShownRow(std::size_t row) const { return m_rows[m_shown[row]]; }
    // Every row, shown or not.
    std::size_t TotalCount() const { return m_rows.size(); }

    // Sorts by `column`: ascending, or the other way where it is already
    // sorted by it.
    void SortBy(std::size_t column);
    // The column sorted by, -1 while the rows keep the run's order.
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending; }

    // Shows the rows that hold `text` (UTF-8) and are of key mode `keys`.
    void SetFilter(std::string_view text, KeyFilter keys);

private:
    // A row's cell of one column, ready to compare.
    struct SortKey {
        std::uint8_t group = 0;  // 0: a number, 1: other text, 2: empty
        double number = 0;
        std::size_t begin = 0;  // its text, folded, in m_sortText
        std::size_t size = 0;
    };

    std::string Cell(std::size_t index, std::size_t column) const;
    void MakeSearchTexts();
    void MakeKeyModes();
    bool Matches(std::size_t index) const;
    void ChooseShown();

    const std::vector<ChartRow>& m_rows;
    const ListLayout& m_layout;
    std::vector<std::uint32_t> m_order;  // every row's index, sorted
    std::vector<std::uint32_t> m_shown;  // those the filter lets through
    int m_sortColumn = -1;
    bool m_ascending = true;

    std::string m_filter;  // folded
    KeyFilter m_keys = KeyFilter::kAll;
    // Made on the first filter that needs them: each row's searched fields,
    // folded, one after another in one block (m_searchEnds[i] ends row i's),
    // and each row's key mode.
    std::string m_searchText;
    std::vector<std::size_t> m_searchEnds;
    std::vector<KeyFilter> m_keyModes;
};

}  // namespace korvel::ui
