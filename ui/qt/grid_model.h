// The rows a grid control shows, as a Qt item model over the dialog's
// GridRows.
//
// The model holds no cells: the view asks for the ones that come into view
// and the model asks GridRows for them, so 100,000 rows cost nothing per row.
// Nothing is editable; the order is GridRows' own.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <vector>

#include "window_layer.h"

namespace korvel::ui {

class GridModel : public QAbstractTableModel {
public:
    struct Column {
        QString title;
        bool numeric = false;  // aligned right
    };

    explicit GridModel(QObject* parent = nullptr);

    // Replaces the columns; the rows stay.
    void SetColumns(std::vector<Column> columns);
    // Shows `rows` anew, or none for nullptr; `rows` must live until the next
    // call, and keep its count meanwhile.
    void SetRows(const GridRows* rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Qt::Alignment AlignmentOf(int column) const;

    std::vector<Column> m_columns;
    const GridRows* m_rows = nullptr;
    int m_rowCount = 0;
};

}  // namespace korvel::ui
