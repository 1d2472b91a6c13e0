#include "qt_text.h"

#include "text/cp932_codec.h"

namespace korvel::ui {

QString ToQString(TextView text) {
    return QString::fromStdString(cp932::ToUtf8ForDisplay(text));
}

Text FromQString(const QString& text) {
    // QString::toUtf8 replaces lone surrogates, so the bytes are valid UTF-8.
    return cp932::FromUtf8(text.toStdString()).value_or(Text());
}

}  // namespace korvel::ui
