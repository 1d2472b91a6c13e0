// Texts on their way to a terminal: Unicode, and unable to drive it.
#pragma once

#include <string>
#include <string_view>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel::cli {

// `utf8` with every control character (C0, DEL and C1) written as "\x1B"-style
// escapes, so that a file name cannot move the cursor, recolour or retitle
// the terminal it is shown on.
std::string EscapeControls(std::string_view utf8);

// Engine text `text` (a status line, a message naming a path) in UTF-8 for a
// terminal, controls escaped.
std::string ForTerminal(TextView text);

// Command-line argument `arg` for a usage message, the same way.
std::string ArgumentForMessage(const fs::NativeString& arg);

}  // namespace korvel::cli
