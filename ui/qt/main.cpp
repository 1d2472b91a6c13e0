// korvel: the window of the chart list maker. `korvel FOLDER` opens on
// FOLDER, searched and listed at once.
#include <QApplication>

#include <optional>

#include "fs/file_system.h"
#include "lister_app.h"
#include "qt_window_layer.h"
#include "toolkit_translation.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVEL"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.korvel.Korvel"));
    korvel::ui::InstallToolkitTranslation(app);
    // QApplication has taken its own options out of argv by now. The folder
    // is the name's bytes as given, never a text: any name the system has
    // is opened as it is.
    std::optional<korvel::fs::NativeString> start_folder;
    if (argc > 1 && argv[1][0] != '\0') {
        start_folder = korvel::fs::NativeString(argv[1]);
    }
    korvel::ui::QtWindowLayer layer;
    korvel::ui::CListerApp the_app(layer, start_folder);
    the_app.InitInstance();
    return 0;
}
