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

// The index in `filters` of the choice Qt names `shown`: a name filter of
// NameFilters, or its description alone, as Qt shows it when the details are
// hidden; 0 for a text that names none.
std::size_t FilterIndex(const std::vector<FileFilter>& filters, const QString& shown);

// The suffix a name typed without one gets under choice `index` of
// `filters`: the extension of its first pattern ("*.csv": "csv"), or
// `fallback` where that pattern names none ("*.*").
Text DefaultSuffix(const std::vector<FileFilter>& filters, std::size_t index, const Text& fallback);

}  // namespace korvel::ui
