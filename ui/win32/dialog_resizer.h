// A resizable dialog's controls following its size, each as its template's
// Follow flags say, and the template size kept as the least.
#pragma once

#include <vector>

#include "dialog_templates.h"
#include "win32_headers.h"

namespace korvel::ui {

class DialogResizer {
public:
    // `dialog` was just built from `dialog_template` (its controls in the
    // template's order, at the template's places) and has its template size.
    DialogResizer(HWND dialog, const res::DialogTemplate& dialog_template);

    // Sets the least size the user can drag the dialog to (WM_GETMINMAXINFO).
    void KeepAtLeast(MINMAXINFO& limits) const;
    // Places the controls for a client area of `width` by `height` pixels
    // (WM_SIZE), all in one move.
    void Follow(int width, int height) const;

private:
    struct Placed {
        HWND window;
        RECT rect;  // at the template size, in client pixels
        unsigned follow;
    };

    SIZE m_least{};   // the whole window's, frame and caption included
    SIZE m_client{};  // the client area's at the template size
    std::vector<Placed> m_controls;
};

}  // namespace korvel::ui
