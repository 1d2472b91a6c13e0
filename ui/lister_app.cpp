#include "lister_app.h"

#include <utility>

#include "lister_dlg.h"

namespace korvel::ui {

CListerApp::CListerApp(WindowLayer& layer, std::optional<fs::NativeString> start_folder)
    : m_layer(layer), m_startFolder(std::move(start_folder)) {}

void CListerApp::InitInstance() {
    CListerDlg dlg(m_layer, m_startFolder);
    dlg.DoModal();  // how it ended makes no difference
}

}  // namespace korvel::ui
