// What a window layer hands a dialog, recorded for the layers' own tests.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "window_layer.h"

namespace korvel::testing {

// Stands in for a dialog by appending the commands, control changes and grid events it is handed
// to public vectors, one per kind, which a test then reads. Each vector keeps arrival order, but
// the order between kinds is lost. Nothing here empties them, so entries add up until the test
// clears them.
class RecordingEvents : public ui::DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int id) override { commands.push_back(id); }
    void OnSysCommand(unsigned /*id*/) override {}
    // Leaves no record, and gives the same answer for every key.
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
    // Control id first, then column: OnGridHeaderClick(7, 2) adds {7, 2}.
    std::vector<std::pair<int, std::size_t>> header_clicks;
    std::vector<std::pair<int, std::size_t>> activations;
    std::vector<int> selection_changes;
    std::vector<int> copies;
};

}  // namespace korvel::testing
