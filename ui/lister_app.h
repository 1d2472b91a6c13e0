// CListerApp: starts the program, runs the main dialog as its only window and
// ends the program when the dialog closes.
#pragma once

#include "window_layer.h"

namespace korvel::ui {

class CListerApp {
public:
    explicit CListerApp(WindowLayer& layer);

    // Runs the main dialog until it is closed; the program ends after it.
    void InitInstance();

private:
    WindowLayer& m_layer;
};

}  // namespace korvel::ui
