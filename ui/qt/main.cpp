// korvel: the window of the chart list maker.
#include <QApplication>

#include "lister_app.h"
#include "qt_window_layer.h"
#include "toolkit_translation.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVEL"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.korvel.Korvel"));
    korvel::ui::InstallToolkitTranslation(app);
    korvel::ui::QtWindowLayer layer;
    korvel::ui::CListerApp the_app(layer);
    the_app.InitInstance();
    return 0;
}
