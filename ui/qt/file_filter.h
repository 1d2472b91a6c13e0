// File-type choices of the file choosers.
#pragma once

#include <QString>
#include <QStringList>

namespace korvel::ui {

// Turns choices written as "description|pattern|description|pattern|...||"
// (patterns separated by ";") into Qt's name filters "description (patterns)",
// one per choice, in order. "*.*" matches every file, as it does in that form,
// so it becomes "*". A description without a pattern is dropped.
QStringList NameFiltersFromChoices(const QString& choices);

}  // namespace korvel::ui
