/*
 * Connects the list window's controls to a CatalogList, which does the sorting and filtering. A
 * change of filter or sort goes to the list first, then ShowRows hands the list to the grid again
 * and rewrites the count. Opening a folder and copying only read the list, by shown row number, so
 * they follow the sort and filter in force.
 */
#include "catalog_dlg.h"

#include <iterator>
#include <string_view>

#include "fs/path_names.h"
#include "output/row_texts.h"
#include "resource.h"
#include "text/cp932_codec.h"

namespace korvel::ui {

namespace {

// The choices of the key-mode list, in the order of KeyFilter.
constexpr const char* kKeyChoices[] = {"すべて", "5K", "7K", "9K", "10K", "14K", "不明"};

// `value` with its thousands grouped: "20,000".
std::string GroupedCount(std::size_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in where the digits still to come are a multiple of three: 20000 gets one
        // at 2, with three left. Position 0 is left out, or 123456 would begin with a comma.
        if (at != 0 && (digits.size() - at) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[at];
    }
    return grouped;
}

// A cell as one field of a copied line: a tab or a line end in it (a title
// may hold a tab) would start another.
void AppendCopyCell(std::string& out, std::string_view cell) {
    for (const char c : cell) {
        // Going byte by byte is sound in UTF-8: no byte of a longer character equals a tab or line
        // end.
        out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
}

}  // namespace

CCatalogDlg::CCatalogDlg(WindowLayer& layer, const std::vector<ChartRow>& rows,
                         const ListLayout& layout)
    : CDialog(res::IDD_CATALOG, layer), m_list(rows, layout) {}

bool CCatalogDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    std::vector<Text> choices;
    for (const char* choice : kKeyChoices) {
        choices.push_back(cp932::FromUtf8Literal(choice));
    }
    layer().SetComboItems(res::IDC_KEYMODE, choices);
    // Position 0 is すべて, the key mode a new CatalogList starts with, so box and rows agree.
    layer().SetComboSelection(res::IDC_KEYMODE, 0);
    layer().SetGridColumns(res::IDC_LIST, CatalogColumns());
    layer().SetGridSortMark(res::IDC_LIST, -1, true);
    ShowRows();
    return true;
}

void CCatalogDlg::OnControlChange(int id) {
    if (id != res::IDC_FILTER && id != res::IDC_KEYMODE) {
        return;
    }
    const int choice = layer().GetComboSelection(res::IDC_KEYMODE);
    // The position in the box is the KeyFilter value itself, so 2 gives 7K; kKeyChoices and the
    // enum must keep the same order. A position outside the list shows every key mode.
    const KeyFilter keys = choice > 0 && choice < static_cast<int>(std::size(kKeyChoices))
                               ? static_cast<KeyFilter>(choice)
                               : KeyFilter::kAll;
    // The box's text as the user reads it: a character Shift_JIS lacks comes
    // as a reference, as in a name.
    m_list.SetFilter(NameUtf8(layer().GetControlText(res::IDC_FILTER)), keys);
    ShowRows();
}

void CCatalogDlg::OnGridHeaderClick(int id, std::size_t column) {
    if (id != res::IDC_LIST || column >= kColumnCount) {
        return;
    }
    m_list.SortBy(column);
    // Read back after SortBy, since the list decides the direction.
    layer().SetGridSortMark(res::IDC_LIST, m_list.SortColumn(), m_list.SortAscending());
    ShowRows();
}

void CCatalogDlg::OnGridActivate(int id, std::size_t row) {
    // ShownRow checks no bounds, so a row past those shown has to stop here.
    if (id != res::IDC_LIST || row >= m_list.RowCount()) {
        return;
    }
    const fs::NativeString folder = fs::FolderOf(m_list.ShownRow(row).entry.native);
    if (!layer().OpenFolder(folder)) {
        static const Text cannot_open = cp932::FromUtf8Literal(" を開けませんでした。");
        layer().ShowStopMessage(fs::PathToText(folder) + cannot_open);
    }
}

void CCatalogDlg::OnGridCopy(int id) {
    if (id != res::IDC_LIST) {
        return;
    }
    const std::vector<std::size_t> selection = layer().GetGridSelection(res::IDC_LIST);
    if (selection.empty()) {
        return;
    }
    std::string text;
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        text += column == 0 ? "" : "\t";
        text += CatalogColumnTitle(column);
    }
    text += kCopyLineEnd;
    for (const std::size_t row : selection) {
        if (row >= m_list.RowCount()) {
            continue;
        }
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            text += column == 0 ? "" : "\t";
            AppendCopyCell(text, m_list.CellText(row, column));
        }
        text += kCopyLineEnd;
    }
    layer().CopyToClipboard(text);
}

void CCatalogDlg::ShowRows() {
    // Called again after each sort or filter so the grid takes up the new order and row count. The
    // grid is given the dialog's own list, not a copy made here.
    layer().SetGridRows(res::IDC_LIST, &m_list);
    static const Text charts = cp932::FromUtf8Literal(" 譜面");
    layer().SetControlText(res::IDC_SHOWN, GroupedCount(m_list.RowCount()) + " / " +
                                               GroupedCount(m_list.TotalCount()) + charts);
}

}  // namespace korvel::ui
