// Standard output and error as korvel-list uses them.
#pragma once

#include <cstdio>
#include <string_view>

namespace korvel::cli {

// Writes UTF-8 `text` to standard-error stream `err` as the terminal should
// show it; false when the write failed.
bool WriteErrorText(std::FILE* err, std::string_view text);

// True when `stream` is a terminal (a console).
bool IsTerminal(std::FILE* stream);

// Makes `stream` pass bytes through unchanged, so a page keeps its CR LF.
void UseBinaryMode(std::FILE* stream);

}  // namespace korvel::cli
