#include "dialog_resizer.h"

namespace korvel::ui {

DialogResizer::DialogResizer(HWND dialog, const res::DialogTemplate& dialog_template) {
    RECT window{};
    ::GetWindowRect(dialog, &window);
    m_least = {window.right - window.left, window.bottom - window.top};
    RECT client{};
    ::GetClientRect(dialog, &client);
    m_client = {client.right, client.bottom};
    // The places come from the template, not from the windows: a combo box's
    // window is its closed height, its template height that of its list.
    HWND child = ::GetWindow(dialog, GW_CHILD);
    for (const res::ControlTemplate& control : dialog_template.controls) {
        if (child == nullptr) {
            break;
        }
        RECT units{control.rect.x, control.rect.y, control.rect.width, control.rect.height};
        ::MapDialogRect(dialog, &units);
        m_controls.push_back(
            {child,
             {units.left, units.top, units.left + units.right, units.top + units.bottom},
             control.follow});
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
}

void DialogResizer::KeepAtLeast(MINMAXINFO& limits) const {
    limits.ptMinTrackSize.x = m_least.cx;
    limits.ptMinTrackSize.y = m_least.cy;
}

void DialogResizer::Follow(int width, int height) const {
    const int wider = width - m_client.cx;
    const int taller = height - m_client.cy;
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(m_controls.size()));
    for (const Placed& control : m_controls) {
        if (control.follow == res::kFollowNone) {
            continue;
        }
        RECT rect = control.rect;
        if ((control.follow & res::kMoveRight) != 0) {
            ::OffsetRect(&rect, wider, 0);
        }
        if ((control.follow & res::kMoveDown) != 0) {
            ::OffsetRect(&rect, 0, taller);
        }
        if ((control.follow & res::kGrowWidth) != 0) {
            rect.right += wider;
        }
        if ((control.follow & res::kGrowHeight) != 0) {
            rect.bottom += taller;
        }
        // Never turned inside out, should the dialog be smaller than its
        // template after all (a screen too small for it).
        const int control_width = rect.right > rect.left ? rect.right - rect.left : 0;
        const int control_height = rect.bottom > rect.top ? rect.bottom - rect.top : 0;
        // Redrawn whole: a label or a list view that grows draws its text anew.
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
        if (moves != nullptr) {
            moves = ::DeferWindowPos(moves, control.window, nullptr, rect.left, rect.top,
                                     control_width, control_height, flags);
        }
        if (moves == nullptr) {
            ::SetWindowPos(control.window, nullptr, rect.left, rect.top, control_width,
                           control_height, flags);
        }
    }
    if (moves != nullptr) {
        ::EndDeferWindowPos(moves);
    }
}

}  // namespace korvel::ui
