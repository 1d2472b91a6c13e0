// CListerApp: starts the program, runs the main dialog as its only window and
// ends the program when the dialog closes.
#pragma once

#include "dialog.h"
#include "window_layer.h"

namespace korvel::ui {

class CListerApp {
public:
    explicit CListerApp(WindowLayer& layer);

    // Runs the main dialog until it is closed. Returns false: there is nothing
    // to do after the dialog, and the program ends.
    bool InitInstance();

    // The main dialog while it is shown.
    CDialog* m_pMainWnd = nullptr;

private:
    WindowLayer& m_layer;
};

}  // namespace korvel::ui
