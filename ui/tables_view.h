// One difficulty table against the collection, as the table window shows it:
// the table's levels in the order its outputs use (EntriesByLevel), then its
// courses, each with the entries it holds. Everything the window needs is
// copied out of the run, so neither the table nor the collection's rows are
// kept once it is made. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "output/against_report.h"
#include "tables/table_comparison.h"
#include "window_layer.h"

namespace korvel::ui {

// One entry of a level, or one chart of a course.
struct EntryView {
    bool owned = false;
    std::string title;
    std::string artist;
    // Where the owned chart is, relative to the collection's folder; copies
    // in two places are both here, in the collection's order.
    std::vector<std::string> paths;
    fs::NativeString folder;  // the folder of the first copy, for the file manager
    // The entry's url and url_diff, those it has, each once.
    std::vector<std::string> addresses;
};

struct LevelView {
    std::string label;  // the table's symbol and the level ("★12"), or "コース: name"
    std::size_t owned = 0;
    std::size_t total = 0;
    std::vector<EntryView> entries;
};

struct TableView {
    std::string name;
    std::size_t owned = 0;    // entries with a chart in the collection
    std::size_t total = 0;    // entries in all
    std::size_t no_hash = 0;  // entries with neither digest, which nothing owns
    std::vector<LevelView> levels;
};

// Table `table` of `report` (with its comparison, same index) for the window;
// `collection` is the index of the report's rows. A course's charts are the
// table's entries of the same digest where there is one; a chart the table
// has no entry for is shown by its digest.
TableView MakeTableView(const AgainstReport& report, std::size_t table,
                        const CollectionIndex& collection);

// The levels grid: label, then owned / total.
class LevelRows : public GridRows {
public:
    explicit LevelRows(const TableView& view) : m_view(view) {}
    static std::vector<GridColumn> Columns();
    std::size_t RowCount() const override { return m_view.levels.size(); }
    std::string CellText(std::size_t row, std::size_t column) const override;

private:
    const TableView& m_view;
};

// The entries grid: 所持 (○ or ×), title, artist, and where: the paths of
// an owned chart ("; " between copies), else the entry's addresses (" "
// between them). Shows the entries of one level, or of those the ones not
// owned alone, in the level's order.
class EntryRows : public GridRows {
public:
    EntryRows(const LevelView& level, bool missing_only);
    static std::vector<GridColumn> Columns();
    std::size_t RowCount() const override { return m_shown.size(); }
    std::string CellText(std::size_t row, std::size_t column) const override;
    // The entry shown at `row`.
    const EntryView& Entry(std::size_t row) const { return m_level.entries[m_shown[row]]; }

private:
    const LevelView& m_level;
    std::vector<std::size_t> m_shown;  // indexes in the level's entries
};

// Rows `selection` of `rows` as lines of `columns` cells, separated by tabs,
// each line ended by a line feed. A tab or line break inside a cell becomes
// a space, so every line stays one row of cells.
std::string CopiedRows(const GridRows& rows, std::size_t columns,
                       const std::vector<std::size_t>& selection);

}  // namespace korvel::ui
