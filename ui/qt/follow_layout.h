// Where the controls of a resizable dialog stand once the user has resized it.
#pragma once

#include <QRect>
#include <QSize>

namespace korvel::ui {

// The place of a control that stands at `placed` in a dialog of its template's
// size `template_size`, once the dialog is `now` in size: moved and grown by
// the change of size as its res::Follow flags `follow` say. Without flags it
// keeps its place and size; it never shrinks below nothing.
QRect FollowedRect(const QRect& placed, unsigned follow, const QSize& template_size,
                   const QSize& now);

}  // namespace korvel::ui
