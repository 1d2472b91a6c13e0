// Engine texts on the screen: the one place where Shift_JIS meets Qt's Unicode.
#pragma once

#include <QString>

#include "text/sjis_text.h"

namespace korvel::ui {

// `text` as the screen shows it: CP932 decoded, "&#N;" references of
// characters without a CP932 form expanded.
QString ToQString(TextView text);

// What the user typed, as an engine text: characters without a round-trip
// CP932 form become "&#N;" references, so nothing is lost.
Text FromQString(const QString& text);

}  // namespace korvel::ui
