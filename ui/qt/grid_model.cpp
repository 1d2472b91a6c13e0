/*
 * Presents a GridRows source to Qt views as a flat, read-only table. SetColumns supplies titles
 * and alignment, SetRows the source; each resets the model, so attached views start afresh. Cell
 * text is not stored here but fetched from the source whenever a view asks for it.
 */
#include "grid_model.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

namespace korvel::ui {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::SetColumns(std::vector<Column> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void GridModel::SetRows(const GridRows* rows) {
    beginResetModel();
    // Only the pointer is kept, so the rows must outlive their use here. If their number changes,
    // SetRows has to be called again, as the count below is not refreshed otherwise.
    m_rows = rows;
    // Qt counts rows in int; the count is read once, not on every paint.
    m_rowCount =
        rows == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(rows->RowCount(), INT_MAX));
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : m_rowCount;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

Qt::Alignment GridModel::AlignmentOf(int column) const {
    const bool numeric = column >= 0 && column < columnCount() &&
                         m_columns[static_cast<std::size_t>(column)].numeric;
    // Header and cells both take their alignment from here, so a numeric column's title stands
    // right like its figures; a column out of range counts as text.
    return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // With no rows set there is nothing to ask, and the bounds keep stale positions from reaching
    // the source.
    if (m_rows == nullptr || !index.isValid() || index.row() >= m_rowCount ||
        index.column() >= columnCount()) {
        return QVariant();
    }
    switch (role) {
        case Qt::DisplayRole: {
            // The view's column number goes to the source unchanged, so the titles given to
            // SetColumns must be in the source's column order.
            const std::string cell = m_rows->CellText(static_cast<std::size_t>(index.row()),
                                                      static_cast<std::size_t>(index.column()));
            return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        }
        case Qt::TextAlignmentRole:
            return AlignmentOf(index.column()).toInt();
        default:
            return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QVariant();
    }
    switch (role) {
        case Qt::DisplayRole:
            return m_columns[static_cast<std::size_t>(section)].title;
        case Qt::TextAlignmentRole:
            return AlignmentOf(section).toInt();
        default:
            return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

}  // namespace korvel::ui
