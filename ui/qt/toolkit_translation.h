// Qt's own texts (the choosers' buttons and labels, the message box's OK) in
// Japanese, to match the rest of the window.
#pragma once

class QCoreApplication;

namespace korvel::ui {

// Installs Qt's Japanese translation into `app` when it is installed on the
// system (Debian qt6-translations-l10n); otherwise Qt's texts stay English.
void InstallToolkitTranslation(QCoreApplication& app);

}  // namespace korvel::ui
