// Whether an address a difficulty table gives may be handed to the browser.
// A table is anyone's file: its url and url_diff may be "javascript:",
// "file:" or "data:" addresses, or hide a second command behind a space or a
// control character where the system's opener takes a command line.
#pragma once

#include <string>

namespace korvel::ui {

// True for an http:// or https:// address (the scheme in any case) with
// something after the scheme, every byte of it printable ASCII: no space, no
// control character, nothing beyond 0x7E.
bool IsOpenableAddress(const std::string& address);

}  // namespace korvel::ui
