// Texts between the engine (CP932 Text) and the Win32 window (UTF-16).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/sjis_text.h"
#include "text/utf16.h"
#include "window_layer.h"

namespace korvel::ui {

// Engine text `text` as the screen shows it: CP932 decoded, "&#N;"
// references that stand for characters CP932 lacks expanded.
std::wstring ToScreen(TextView text);

// What a control shows, as engine text by the rule for file names: a
// character with a round-trip CP932 form becomes its bytes, any other "&#N;".
Text FromScreen(const std::wstring& shown);

// UTF-8 (the templates' texts) in UTF-16.
using win32::WideFromUtf8;

// File-type choices in the double-NUL form that GetSaveFileNameW takes: each
// description and its patterns (joined by ";") ended by NUL, the list by one
// more.
std::wstring FilterString(const std::vector<FileFilter>& filters);

}  // namespace korvel::ui
