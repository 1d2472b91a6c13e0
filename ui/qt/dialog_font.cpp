/*
 * Turns a template's font name into a QFont and its dialog units into pixels. DialogUnits measures
 * a font once and keeps two base sizes, and every conversion then works from those through the
 * rounding in MulDiv.
 */
#include "dialog_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace korvel::ui {

namespace {

// value * numerator / denominator, rounded half away from zero, as MulDiv.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Half the denominator, which must be positive, is added away from zero before the truncating
    // division: 7 units at base width 6 give (42 + 2) / 4 = 11, and -7 units give -11.
    const long long rounded =
        product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

}  // namespace

QFont DialogFont(const QString& face, int point_size) {
    const QStringList candidates = {
        face,
        QStringLiteral("MS PGothic"),
        QStringLiteral("IPAPGothic"),
        QStringLiteral("Noto Sans CJK JP"),
    };
    // Stays in force when no candidate is installed; otherwise the first installed one wins.
    QString family = QStringLiteral("Noto Sans CJK JP");
    for (const QString& candidate : candidates) {
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    }
    QFont font(family);
    font.setPointSize(point_size);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) : m_baseWidth(1), m_baseHeight(1) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseWidth = std::max(1, MulDiv(letters, 1, 52));
    m_baseHeight = std::max(1, metrics.height());
}

DialogUnits::DialogUnits(int base_width, int base_height)
    : m_baseWidth(base_width), m_baseHeight(base_height) {}

int DialogUnits::ToPixelsX(int units) const {
    return MulDiv(units, m_baseWidth, 4);
}

int DialogUnits::ToPixelsY(int units) const {
    return MulDiv(units, m_baseHeight, 8);
}

QRect DialogUnits::ToPixels(const res::DialogRect& rect) const {
    // Size is rounded apart from position: at base width 6, x = 1 and width = 1 both become 2,
    // though 2 units together make 3.
    return QRect(ToPixelsX(rect.x), ToPixelsY(rect.y), ToPixelsX(rect.width),
                 ToPixelsY(rect.height));
}

}  // namespace korvel::ui
