// Opening a folder in the file manager and an address in the web browser,
// through the shell's "open" verb.
#pragma once

#include <string_view>

#include "fs/file_system.h"
#include "win32_headers.h"

namespace korvel::ui {

// Whether `address` may go to the browser: "http://" or "https://" (in any
// case) and something after it, printable ASCII without spaces or quotes, so
// that nothing else the shell could start (a file, a program, another
// scheme's handler) gets through.
bool IsWebAddress(std::string_view address);

// Opens folder `folder` in the file manager; false for what is no folder,
// or where the shell could not.
bool OpenFolderInShell(HWND owner, const fs::NativeString& folder);
// Opens `address` in the web browser; false for anything IsWebAddress
// refuses, or where the shell could not start a browser.
bool OpenAddressInShell(HWND owner, std::string_view address);

}  // namespace korvel::ui
