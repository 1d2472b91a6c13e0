// Reading a whole file as text lines (text/line_reader.h tells how it splits).
#pragma once

#include <vector>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel::fs {

// Every line of the file at native path `path`, each turned into text as a
// name is: a file that is UTF-8 (a byte-order mark, dropped, or valid UTF-8
// with a multi-byte sequence, as TextLineReader::IsUtf8 tells) has its lines
// converted by cp932::FromUtf8; in any other file a line is kept as it is
// where it is valid Shift_JIS, and read as CP949 or GBK where it is not
// (cp932::FromLegacyBytes), so a line naming a file matches that file's text.
// Throws FileError naming `shown` when the file cannot be opened or read.
std::vector<Text> ReadTextLines(const NativeString& path, const Text& shown);

}  // namespace korvel::fs
