// The page of the window's last list: what its 保存 writes as HTML, for the
// window's tests to compare with what they find on disk.
#pragma once

#include "lister_dlg.h"
#include "output/page_writer.h"
#include "text/sjis_text.h"

namespace korvel::testing {

// The page of `dlg`'s rows; empty before its first complete list run.
inline Text ListedPage(const ui::CListerDlg& dlg) {
    return dlg.m_layout ? WritePage(dlg.m_rows, *dlg.m_layout) : Text();
}

}  // namespace korvel::testing
