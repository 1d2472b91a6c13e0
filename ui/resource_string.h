// String resources as engine texts.
#pragma once

#include "text/sjis_text.h"

namespace korvel::ui {

// String resource `id` in Shift_JIS; empty when the program has no such string.
Text LoadResourceString(int id);

}  // namespace korvel::ui
