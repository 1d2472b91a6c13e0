// What the Win32 layer hands a dialog, recorded for the window tests; and
// pumping the layer's loop until it has handed it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "win32_window_layer.h"
#include "window_layer.h"

namespace korvel::testing {

class RecordingEvents : public ui::DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int id) override { commands.push_back(id); }
    void OnSysCommand(unsigned /*id*/) override {}
    bool PreTranslateMessage(const ui::KeyMessage& /*message*/) override { return false; }
    void OnControlChange(int id) override { changes.push_back(id); }
    void OnGridHeaderClick(int id, std::size_t column) override {
        header_clicks.emplace_back(id, column);
    }
    void OnGridActivate(int id, std::size_t row) override { activations.emplace_back(id, row); }
    void OnGridSelectionChange(int id) override { selection_changes.push_back(id); }
    void OnGridCopy(int id) override { copies.push_back(id); }

    std::vector<int> commands;
    std::vector<int> changes;
    std::vector<std::pair<int, std::size_t>> header_clicks;
    std::vector<std::pair<int, std::size_t>> activations;
    std::vector<int> selection_changes;
    std::vector<int> copies;
};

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
