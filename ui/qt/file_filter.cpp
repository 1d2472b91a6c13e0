#include "file_filter.h"

#include "qt_text.h"

namespace korvel::ui {

QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList names;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const Text& pattern : filter.patterns) {
            patterns << (pattern == "*.*" ? QStringLiteral("*") : ToQString(pattern));
        }
        if (!patterns.isEmpty()) {
            names << ToQString(filter.description) + QStringLiteral(" (") +
                         patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        }
    }
    return names;
}

}  // namespace korvel::ui
