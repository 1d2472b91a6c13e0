// File-type choices of the save chooser, as Qt takes them.
#pragma once

#include <QStringList>
#include <vector>

#include "window_layer.h"

namespace korvel::ui {

// Qt's name filters "description (patterns)", one per choice, in order. "*.*"
// matches every file there, so it becomes "*". A choice without a pattern is
// dropped.
QStringList NameFilters(const std::vector<FileFilter>& filters);

}  // namespace korvel::ui
