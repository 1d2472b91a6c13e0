/*
 * Hands UTF-8 bytes to stdio unconverted, terminal or not.
 */
#include <unistd.h>

#include "console.h"

namespace korvel::cli {

bool WriteErrorText(std::FILE* err, std::string_view text) {
    // The flush brings out write failures that buffering would hide.
    return std::fwrite(text.data(), 1, text.size(), err) == text.size() && std::fflush(err) == 0;
}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

// POSIX streams translate no line ends.
void UseBinaryMode(std::FILE* /*stream*/) {}

}  // namespace korvel::cli
