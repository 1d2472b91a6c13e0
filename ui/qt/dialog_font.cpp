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

DialogUnits::DialogUnits(const QFont& font) : base_width_(1), base_height_(1) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base_width_ = std::max(1, MulDiv(letters, 1, 52));
    base_height_ = std::max(1, metrics.height());
}

DialogUnits::DialogUnits(int base_width, int base_height)
    : base_width_(base_width), base_height_(base_height) {}

int DialogUnits::ToPixelsX(int units) const {
    return MulDiv(units, base_width_, 4);
}

int DialogUnits::ToPixelsY(int units) const {
    return MulDiv(units, base_height_, 8);
}

QRect DialogUnits::ToPixels(const res::DialogRect& rect) const {
    return QRect(ToPixelsX(rect.x), ToPixelsY(rect.y), ToPixelsX(rect.width),
                 ToPixelsY(rect.height));
}

}  // namespace korvel::ui
