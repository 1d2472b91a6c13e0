// The dialogs' font and the conversion of dialog units into pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "dialog_templates.h"

namespace korvel::ui {

// The font of a template naming `face` at `point_size`: that face where it is
// installed (under its own or its English name), else a Japanese proportional
// gothic named explicitly, since an unknown family would silently become a
// Latin font without the Japanese glyphs.
QFont DialogFont(const QString& face, int point_size);

// Dialog units of one font, as Windows computes them: the base width is the
// width of "A".."Z" "a".."z" divided by 52, rounded; the base height is the
// font's height. A dialog unit across is a quarter of the base width, one down
// an eighth of the base height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int base_width, int base_height);

    int base_width() const { return m_baseWidth; }
    int base_height() const { return m_baseHeight; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(const res::DialogRect& rect) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};

}  // namespace korvel::ui
