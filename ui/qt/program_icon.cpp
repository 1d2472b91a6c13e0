#include "program_icon.h"

#include "resource.h"

// Resources compiled into a static library are registered only when referred
// to by name, so the icon is registered before first use.
static void RegisterProgramResources() {
    Q_INIT_RESOURCE(korvel);
}

namespace korvel::ui {

QIcon ProgramIcon(int resource_id) {
    static const bool registered = (RegisterProgramResources(), true);
    static_cast<void>(registered);
    if (resource_id != res::IDR_MAINFRAME) {
        return QIcon();
    }
    QIcon icon;
    for (const int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/korvel/icons/korvel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace korvel::ui
