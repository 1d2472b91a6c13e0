#include "lister_app.h"

#include "lister_dlg.h"

namespace korvel::ui {

CListerApp::CListerApp(WindowLayer& layer) : layer_(layer) {}

bool CListerApp::InitInstance() {
    CListerDlg dlg(layer_);
    m_pMainWnd = &dlg;
    dlg.DoModal();  // how it ended makes no difference
    m_pMainWnd = nullptr;
    return false;
}

}  // namespace korvel::ui
