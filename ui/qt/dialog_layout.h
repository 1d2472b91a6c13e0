// Where the controls of a dialog template stand in pixels, for the font and
// style the dialog is shown in.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "dialog_font.h"
#include "dialog_templates.h"

class QStyle;

namespace korvel::ui {

// The room the caption of a push button or check box has at `rect`: its
// width less the frame and margins of a button, or the check mark and its
// spacing. -1 for the other kinds, whose captions are not measured.
int CaptionRoom(const QStyle& style, res::ControlKind kind, const QFont& font, const QRect& rect);

// The dialog units of `font`, widened where needed so that every push button
// and check box caption of `dialog_template` fits in its control. Windows
// derives the units from the average letter width alone, which clips
// captions in fonts with wide Japanese glyphs (Noto Sans CJK).
DialogUnits UnitsThatFit(const res::DialogTemplate& dialog_template, const QFont& font,
                         const QStyle& style);

}  // namespace korvel::ui
