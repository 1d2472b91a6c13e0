// The addresses the window hands to the system's web browser.
#pragma once

#include <QUrl>
#include <optional>
#include <string>

namespace korvel::ui {

// `address` (UTF-8) as the browser is to get it: a whole http or https
// address with a host, read strictly. Nothing for any other (another scheme,
// a relative or malformed address), which must never reach the browser nor
// the system's handler of other schemes.
std::optional<QUrl> WebAddress(const std::string& address);

}  // namespace korvel::ui
