// CListerApp: starts the program, runs the main dialog as its only top-level
// window and ends the program when the dialog closes.
#pragma once

#include <optional>

#include "fs/file_system.h"
#include "window_layer.h"

namespace korvel::ui {

class CListerApp {
public:
    // `start_folder`: the folder the program was opened on (its command
    // line's FOLDER), searched and listed as soon as the window shows.
    explicit CListerApp(WindowLayer& layer,
                        std::optional<fs::NativeString> start_folder = std::nullopt);

    // Runs the main dialog until it is closed; the program ends after it.
    void InitInstance();

private:
    WindowLayer& m_layer;
    std::optional<fs::NativeString> m_startFolder;
};

}  // namespace korvel::ui
