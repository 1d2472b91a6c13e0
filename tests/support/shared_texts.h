// Shift_JIS bytes and page pieces that many tests look for, with the
// characters beside them.
#pragma once

#include <string>

namespace korvel::testing {

inline const std::string kClearedMark = "\x81\x9B";     // ○
inline const std::string kNotClearedMark = "\x81\x7E";  // ×
// ソフト: the second byte of ソ is "\" (0x5C).
inline const std::string kSoftSjis = "\x83\x5C\x83\x74\x83\x67";
inline const std::string kSoftUtf8 = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";
// The cell of a value the chart lacks.
inline const std::string kNotFoundCell = "<font color=blue>NOT FOUND</font>";

}  // namespace korvel::testing
