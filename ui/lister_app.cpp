#include "lister_app.h"

#include "lister_dlg.h"

namespace korvel::ui {

CListerApp::CListerApp(WindowLayer& layer) : m_layer(layer) {}

bool CListerApp::InitInstance() {
    CListerDlg dlg(m_layer);
    m_pMainWnd = &dlg;
    dlg.DoModal();  // how it ended makes no difference
    m_pMainWnd = nullptr;
    return false;
}

}  // namespace korvel::ui
