/*
 * Finds dialog units wide enough for the captions of a template. UnitsThatFit starts from the
 * font's own units, asks CaptionRoom what the style leaves for each caption, and raises the base
 * width until no caption needs more or the passes run out. The base height stays as the font gave
 * it.
 */
#include "dialog_layout.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace korvel::ui {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int CaptionRoom(const QStyle& style, res::ControlKind kind, const QFont& font, const QRect& rect) {
    QStyleOptionButton option;
    option.rect = rect;
    option.fontMetrics = QFontMetrics(font);
    switch (kind) {
        case res::ControlKind::kPushButton:
        case res::ControlKind::kDefPushButton: {
            // The text stands centred in the contents, inside the bevel's margin.
            const QRect contents = style.subElementRect(QStyle::SE_PushButtonContents, &option);
            return contents.width() - style.pixelMetric(QStyle::PM_ButtonMargin);
        }
        case res::ControlKind::kAutoCheckBox:
            return style.subElementRect(QStyle::SE_CheckBoxContents, &option).width();
        default:
            return -1;
    }
}

DialogUnits UnitsThatFit(const res::DialogTemplate& dialog_template, const QFont& font,
                         const QStyle& style) {
    const QFontMetrics metrics(font);
    DialogUnits units(font);
    // Each pass widens the units to what the worst caption needs; widths
    // follow the units in steps of rounding, so a second pass settles it.
    for (int pass = 0; pass < 4; ++pass) {
        // Starting from the present width means a pass can only widen the units, and an unchanged
        // value tells that every measured caption fits.
        int needed = units.base_width();
        for (const res::ControlTemplate& control : dialog_template.controls) {
            const QRect rect = units.ToPixels(control.rect);
            const int room = CaptionRoom(style, control.kind, font, rect);
            // A width of zero or less must be skipped, since the width is the divisor below.
            if (room < 0 || control.rect.width <= 0) {
                continue;
            }
            const int text = metrics.horizontalAdvance(FromUtf8(control.text));
            if (text > room) {
                const int width = rect.width() + (text - room);
                // Rounded up, so that the control gets at least `width` pixels: a control 50 units
                // wide that needs 80 pixels gives (320 + 49) / 50 = 7, where 6 would give only 75.
                needed =
                    std::max(needed, (width * 4 + control.rect.width - 1) / control.rect.width);
            }
        }
        if (needed == units.base_width()) {
            break;
        }
        units = DialogUnits(needed, units.base_height());
    }
    return units;
}

}  // namespace korvel::ui
