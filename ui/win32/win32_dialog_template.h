// Dialog templates of res/ as the in-memory DLGTEMPLATEEX that
// CreateDialogIndirectParamW takes: the same ids, kinds, texts, dialog-unit
// positions and font, so the window system lays the dialog out itself.
#pragma once

#include <vector>

#include "dialog_templates.h"
#include "win32_headers.h"

namespace korvel::ui {

// The DLGTEMPLATEEX of `dialog_template`, DWORD-aligned as the call needs it.
std::vector<DWORD> BuildDialogTemplate(const res::DialogTemplate& dialog_template);

}  // namespace korvel::ui
