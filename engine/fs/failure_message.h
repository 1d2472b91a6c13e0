// The message the user sees for whatever ended a command. It sits beside
// FileError, whose message it mostly is, on the lowest floor both the window
// and korvel-list reach.
#pragma once

#include <exception>

#include "text/sjis_text.h"

namespace korvel {

// FileError's own message; for memory running out, or any other failure of
// the program itself, a message of its own, so that no failure ends the
// program without a word.
Text FailureMessage(const std::exception& failure);

}  // namespace korvel
