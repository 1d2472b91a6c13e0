// Pumping the Win32 layer's loop until it has handed a dialog what is
// queued, and reading a window's text, for the window tests.
#pragma once

#include <cstddef>
#include <string>

#include "win32_window_layer.h"

namespace korvel::testing {

// Runs the layer's loop over what is queued now (and what that queues)
// for a short while.
inline void Settle(ui::Win32WindowLayer& layer) {
    layer.PumpMessagesUntil([] { return false; }, 100);
}

inline std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace korvel::testing
