/*
 * Only picks the template; CDialog does the showing and ending.
 */
#include "about_dlg.h"

#include "resource.h"

namespace korvel::ui {

CAboutDlg::CAboutDlg(WindowLayer& layer) : CDialog(res::IDD_ABOUTBOX, layer) {}

}  // namespace korvel::ui
