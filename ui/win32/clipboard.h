// The system's clipboard, written as text.
#pragma once

#include <string>
#include <string_view>

#include "win32_headers.h"

namespace korvel::ui {

// UTF-8 `text` with its line ends as Windows programs take them: every LF
// not already after a CR gets one.
std::wstring ClipboardText(std::string_view text);

// Puts UTF-8 `text` on the clipboard as CF_UNICODETEXT, in place of what was
// there, for window `owner`; false where the clipboard could not be had.
bool PutOnClipboard(HWND owner, std::string_view text);

}  // namespace korvel::ui
