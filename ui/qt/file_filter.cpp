/*
 * Translates the save chooser's file types to Qt's filter strings and back. FilterIndex rebuilds
 * the strings with NameFilters and compares, so both must drop the same choices.
 */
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

std::size_t FilterIndex(const std::vector<FileFilter>& filters, const QString& shown) {
    const QStringList names = NameFilters(filters);
    const QString wanted = shown.trimmed();
    // Position in `names`, which falls behind `i` after each dropped choice: if choice 0 has no
    // pattern, choice 1 is compared with name 0.
    std::size_t named = 0;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (filters[i].patterns.empty()) {
            continue;  // NameFilters dropped it
        }
        if (names.value(static_cast<qsizetype>(named)) == shown ||
            ToQString(filters[i].description).trimmed() == wanted) {
            return i;
        }
        ++named;
    }
    return 0;
}

Text DefaultSuffix(const std::vector<FileFilter>& filters, std::size_t index,
                   const Text& fallback) {
    if (index >= filters.size() || filters[index].patterns.empty()) {
        return fallback;
    }
    const Text& pattern = filters[index].patterns.front();
    // Only a plain extension after "*." counts: "*.tar.gz" gives "tar.gz", while "*.", "*.*" and
    // "*.htm?" give the fallback. Later patterns of the choice are not looked at.
    if (pattern.rfind("*.", 0) != 0 || pattern.size() == 2 ||
        pattern.find_first_of("*?", 2) != Text::npos) {
        return fallback;
    }
    return pattern.substr(2);
}

}  // namespace korvel::ui
