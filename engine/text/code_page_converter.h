// The platform's converter behind code_page.cpp: one character at a time.
#pragma once

#include <cstddef>

#include "text/code_page.h"

namespace korvel::cp932::detail {

// The character that exactly `length` (1 or 2) bytes stand for in `page`;
// false when they stand for none. Safe to call from any thread.
bool DecodeCodePageChar(CodePage page, const char* bytes, std::size_t length, char32_t& ch);

}  // namespace korvel::cp932::detail
