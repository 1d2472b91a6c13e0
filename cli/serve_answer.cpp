/*
 * Turns a request's method, target and host into a status, headers and body. The method is tested
 * first, then the host, so a refused request never reaches the folder lookup.
 */
#include "serve_answer.h"

namespace korvel::cli {

bool NamesThisComputer(std::string_view host) {
    // Cuts at the last colon: "LOCALHOST:8080" becomes "LOCALHOST", then "localhost", and passes;
    // so does ":8080", whose name is empty.
    const std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    std::string name(host);
    for (char& c : name) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name.empty() || name == kServeAddress || name == "localhost";
}

ServeAnswer AnswerRequest(const ServedFolder& folder, std::string_view method,
                          std::string_view target, std::string_view host) {
    ServeAnswer answer;
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (method != "GET" && method != "HEAD") {
        answer.status = 405;
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    // A foreign web page whose domain resolves to this computer still sends that domain as host,
    // so it gets 403.
    if (!NamesThisComputer(host)) {
        answer.status = 403;
        return answer;
    }
    ServedFile file = folder.Find(target);
    switch (file.outcome) {
        case ServedFile::Outcome::kFound:
            answer.status = 200;
            answer.content_type = std::move(file.content_type);
            // Filled for HEAD as for GET.
            answer.body = std::move(file.bytes);
            break;
        case ServedFile::Outcome::kRefused:
            answer.status = 403;
            break;
        case ServedFile::Outcome::kNotFound:
            answer.status = 404;
            break;
    }
    return answer;
}

}  // namespace korvel::cli
