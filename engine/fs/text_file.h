// Reading a whole file as text lines (text/line_reader.h tells how it splits).
#pragma once

#include <vector>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel::fs {

// Every line of the file at native path `path`; throws FileError naming
// `shown` when it cannot be opened or read.
std::vector<Text> ReadTextLines(const NativeString& path, const Text& shown);

}  // namespace korvel::fs
