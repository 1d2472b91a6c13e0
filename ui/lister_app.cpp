#include "lister_app.h"

#include "lister_dlg.h"

namespace korvel::ui {

CListerApp::CListerApp(WindowLayer& layer) : m_layer(layer) {}

void CListerApp::InitInstance() {
    CListerDlg dlg(m_layer);
    dlg.DoModal();  // how it ended makes no difference
}

}  // namespace korvel::ui
