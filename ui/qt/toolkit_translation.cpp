/*
 * Loads Qt's Japanese catalogue and installs it, with the application owning the translator as its
 * parent; a translator whose file does not load is deleted at once.
 */
#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvel::ui {

void InstallToolkitTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace korvel::ui
