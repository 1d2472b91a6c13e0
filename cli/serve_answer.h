// The answer of korvel-list --serve to one request, the same whichever HTTP
// server carries it: the methods taken, the Host a request may name, the
// status and headers for each outcome of ServedFolder::Find.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve_files.h"

namespace korvel::cli {

// The address served on, the only one: no other interface ever answers.
inline constexpr const char* kServeAddress = "127.0.0.1";

struct ServeAnswer {
    int status = 404;
    // Headers besides Content-Type and Content-Length, in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string content_type;  // empty when there is no body
    // The file's bytes for GET and HEAD alike: a HEAD's answer announces
    // their length and the server leaves them out.
    std::string body;
};

// Whether Host header `host` names this computer by its loopback address or
// "localhost", any port; an absent one (HTTP/1.0) passes. A web page whose
// own name was pointed at 127.0.0.1 (DNS rebinding) sends its name and is
// refused, so no page a player opens can read the folder through the
// browser.
bool NamesThisComputer(std::string_view host);

// The answer to `method` on request target `target` with Host `host`: 405
// (with Allow) to anything but GET and HEAD, 403 to another Host or a
// refused target, 404 to nothing there, else 200 with the file.
ServeAnswer AnswerRequest(const ServedFolder& folder, std::string_view method,
                          std::string_view target, std::string_view host);

}  // namespace korvel::cli
