/*
 * Shifts and stretches a control by the full difference between the dialog's present size and its
 * template's.
 */
#include "follow_layout.h"

#include <algorithm>

#include "dialog_templates.h"

namespace korvel::ui {

QRect FollowedRect(const QRect& placed, unsigned follow, const QSize& template_size,
                   const QSize& now) {
    // Negative when the dialog is smaller than its template: at 120 against 200, a growing control
    // 60 wide would reach -20 and is held at 0.
    const int wider = now.width() - template_size.width();
    const int taller = now.height() - template_size.height();
    QRect rect = placed;
    if ((follow & res::kMoveRight) != 0) {
        rect.translate(wider, 0);
    }
    if ((follow & res::kMoveDown) != 0) {
        rect.translate(0, taller);
    }
    if ((follow & res::kGrowWidth) != 0) {
        rect.setWidth(std::max(0, rect.width() + wider));
    }
    if ((follow & res::kGrowHeight) != 0) {
        rect.setHeight(std::max(0, rect.height() + taller));
    }
    return rect;
}

}  // namespace korvel::ui
