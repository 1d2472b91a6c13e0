// UTF-16, the form of every name and text on Windows, from and to UTF-8 and
// the engine's texts.
#pragma once

#include <string>
#include <string_view>

#include "text/sjis_text.h"

namespace korvel::win32 {

// UTF-16 `text` in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
// UTF-8 `text` in UTF-16; an invalid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

// The CP932 text of UTF-16 `name`, character by character: a character with
// a round-trip CP932 form becomes those bytes, any other "&#N;" (an unpaired
// surrogate too).
Text TextFromWide(std::wstring_view name);

// Text `text` decoded by code page 932 as it stands: references stay literal.
std::wstring WideFromTextLiterally(TextView text);

}  // namespace korvel::win32
