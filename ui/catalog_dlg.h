// CCatalogDlg: the list window (template IDD_CATALOG), the rows of the last
// list run in a grid the user sorts, filters, copies from and opens charts'
// folders from. It shows the rows it is given and changes none of them.
#pragma once

#include <string>
#include <vector>

#include "catalog_list.h"
#include "dialog.h"
#include "list/chart_row.h"
#include "output/list_layout.h"

namespace korvel::ui {

// The line end of a copy of rows: the system's own.
#ifdef _WIN32
inline constexpr const char* kCopyLineEnd = "\r\n";
#else
inline constexpr const char* kCopyLineEnd = "\n";
#endif

class CCatalogDlg : public CDialog {
public:
    // `rows` and `layout` must outlive the dialog.
    CCatalogDlg(WindowLayer& layer, const std::vector<ChartRow>& rows, const ListLayout& layout);

    // The grid's columns and every row in the run's order, the key modes
    // with すべて chosen, and the count.
    bool OnInitDialog() override;
    // The filter's text or key mode changed: the rows that match, in the
    // sort's order.
    void OnControlChange(int id) override;
    // Sorts by the column, ascending, or descending on the column already
    // sorted ascending; the header's mark follows.
    void OnGridHeaderClick(int id, std::size_t column) override;
    // Opens the folder of the row's chart in the file manager; one that
    // cannot be opened is named in a stop box.
    void OnGridActivate(int id, std::size_t row) override;
    // Copies the selected rows as lines of cells between tabs, under a line of
    // the column titles: what a spreadsheet takes pasted.
    void OnGridCopy(int id) override;

    // The rows as the grid has them.
    const CatalogList& List() const { return m_list; }

protected:
    // Enter (in the filter's box) ends nothing: only 閉じる, Esc and the
    // close box do.
    void OnOK() override {}

private:
    void ShowRows();

    CatalogList m_list;
};

}  // namespace korvel::ui
