// CAboutDlg: the about box (template 100): the icon, the version and OK.
// It has no handlers of its own: OK, Enter, Esc or the close box end it.
#pragma once

#include "dialog.h"

namespace korvel::ui {

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(WindowLayer& layer);
};

}  // namespace korvel::ui
