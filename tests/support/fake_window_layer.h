// A window layer without windows: it answers the choosers with what the test
// told it and records everything the dialog code does to the screen.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "resource.h"
#include "text/cp932_codec.h"
#include "window_layer.h"
#ifdef _WIN32
#include "text/utf16.h"
#endif

namespace korvel::testing {

// Settings kept in memory; a test may put in what a damaged store holds.
class FakeSettingsStore : public ui::SettingsStore {
public:
    std::map<std::string, fs::NativeString> paths;
    std::map<std::string, int> numbers;

    std::optional<fs::NativeString> ReadPath(const char* key) const override {
        const auto found = paths.find(key);
        return found != paths.end() ? std::optional<fs::NativeString>(found->second) : std::nullopt;
    }
    void WritePath(const char* key, const fs::NativeString& path) override { paths[key] = path; }
    std::optional<int> ReadNumber(const char* key) const override {
        const auto found = numbers.find(key);
        return found != numbers.end() ? std::optional<int>(found->second) : std::nullopt;
    }
    void WriteNumber(const char* key, int value) override { numbers[key] = value; }
};

class FakeWindowLayer : public ui::WindowLayer {
public:
    struct MenuItem {
        bool separator = false;
        unsigned command = 0;
        Text text;
    };

    // What the next folder chooser returns (nothing: the user cancels).
    std::optional<fs::NativeString> next_folder;
    // What the next save chooser returns (nothing: the user cancels), and
    // the file type chosen there.
    std::optional<fs::NativeString> next_save_path;
    std::size_t next_save_filter = 0;

    // What each control shows, as the dialog code's texts.
    std::map<int, Text> texts;
    // Boxes that show a path the user typed or the dialog set as a path: the
    // characters on the screen, in the system's form.
    std::map<int, fs::NativeString> paths;
    std::map<int, bool> checks;
    std::map<int, bool> enabled;  // controls never touched are enabled
    int beeps = 0;
    int wait_depth = 0;    // wait cursors begun and not yet ended
    int wait_cursors = 0;  // wait cursors begun in all
    std::vector<Text> folder_titles;
    std::vector<ui::SaveChooserSettings> save_choosers;
    std::vector<Text> stop_messages;
    std::vector<int> modal_templates;  // every dialog shown, in order
    std::vector<int> ended_with;
    std::vector<MenuItem> system_menu;
    std::vector<std::pair<int, bool>> icons_set;  // resource id, big
    FakeSettingsStore kept;                       // the window's settings

    bool IsEnabled(int id) const {
        const auto found = enabled.find(id);
        return found == enabled.end() || found->second;
    }

    int RunModal(int template_id, ui::DialogEvents& events) override {
        modal_templates.push_back(template_id);
        events.OnInitDialog();
        const auto open = while_open.find(template_id);
        if (open != while_open.end()) {
            open->second(events);
        }
        return IDCANCEL;
    }

    // What the user does while dialog `template_id` is open, after its
    // OnInitDialog; the dialog then ends with IDCANCEL.
    std::map<int, std::function<void(ui::DialogEvents&)>> while_open;

    struct Grid {
        std::vector<ui::GridColumn> columns;
        const ui::GridRows* rows = nullptr;
        int sort_column = -1;
        bool ascending = true;
        std::vector<std::size_t> selection;
    };
    std::map<int, Grid> grids;
    std::map<int, std::vector<Text>> combo_items;
    std::map<int, int> combo_selection;
    std::vector<std::string> clipboard;  // every text copied, in order
    std::vector<fs::NativeString> opened_folders;
    std::vector<std::string> opened_addresses;
    bool open_fails = false;  // the file manager and the browser cannot start

    // The text of cell (`row`, `column`) of grid `id` as the screen shows it.
    std::string Cell(int id, std::size_t row, std::size_t column) const {
        return grids.at(id).rows->CellText(row, column);
    }
    std::size_t RowCount(int id) const {
        const auto found = grids.find(id);
        return found == grids.end() || found->second.rows == nullptr
                   ? 0
                   : found->second.rows->RowCount();
    }

    void SetGridColumns(int id, const std::vector<ui::GridColumn>& columns) override {
        grids[id].columns = columns;
    }
    void SetGridRows(int id, const ui::GridRows* rows) override {
        grids[id].rows = rows;
        grids[id].selection.clear();
    }
    void SetGridSortMark(int id, int column, bool ascending) override {
        grids[id].sort_column = column;
        grids[id].ascending = ascending;
    }
    std::vector<std::size_t> GetGridSelection(int id) const override {
        const auto found = grids.find(id);
        return found != grids.end() ? found->second.selection : std::vector<std::size_t>();
    }
    void SelectGridRow(int id, std::size_t row) override { grids[id].selection = {row}; }
    void SetComboItems(int id, const std::vector<Text>& items) override {
        combo_items[id] = items;
        combo_selection[id] = -1;
    }
    int GetComboSelection(int id) const override {
        const auto found = combo_selection.find(id);
        return found != combo_selection.end() ? found->second : -1;
    }
    void SetComboSelection(int id, int index) override { combo_selection[id] = index; }
    void CopyToClipboard(const std::string& text) override { clipboard.push_back(text); }
    bool OpenFolder(const fs::NativeString& folder) override {
        opened_folders.push_back(folder);
        return !open_fails;
    }
    bool OpenAddress(const std::string& address) override {
        opened_addresses.push_back(address);
        return !open_fails;
    }
    void EndDialog(int result) override { ended_with.push_back(result); }

    // The user types `utf8` into box `id`.
    void Type(int id, const std::string& utf8) {
#ifdef _WIN32
        paths[id] = win32::WideFromUtf8(utf8);
#else
        paths[id] = utf8;
#endif
        texts[id] = fs::PathToText(paths[id]);
    }

    Text GetControlText(int id) const override {
        const auto found = texts.find(id);
        return found != texts.end() ? found->second : Text();
    }
    void SetControlText(int id, const Text& text) override {
        texts[id] = text;
        paths.erase(id);
    }
    // A box the dialog set a text in shows it decoded, references expanded.
    fs::NativeString GetControlPath(int id) const override {
        const auto path = paths.find(id);
        if (path != paths.end()) {
            return path->second;
        }
        const std::string shown = cp932::ToUtf8ForDisplay(GetControlText(id));
#ifdef _WIN32
        return win32::WideFromUtf8(shown);
#else
        return shown;
#endif
    }
    void SetControlPath(int id, const fs::NativeString& path) override {
        paths[id] = path;
        texts[id] = fs::PathToText(path);
    }
    bool IsChecked(int id) const override {
        const auto found = checks.find(id);
        return found != checks.end() && found->second;
    }
    void SetChecked(int id, bool checked) override {
        checks[id] = checked;
    }
    void EnableControl(int id, bool enable) override {
        enabled[id] = enable;
    }

    bool HasSystemMenu() const override {
        return true;
    }
    void AppendSystemMenuSeparator() override {
        system_menu.push_back({true, 0, {}});
    }
    void AppendSystemMenuItem(unsigned command, const Text& text) override {
        system_menu.push_back({false, command, text});
    }
    void EnableSystemMenuItem(unsigned command, bool enable) override {
        menu_enabled[command] = enable;
    }

    ui::Icon LoadIconResource(int resource_id) override {
        return ui::Icon{resource_id};
    }
    void SetIcon(ui::Icon icon, bool big) override {
        icons_set.emplace_back(icon.resource_id, big);
    }

    void Beep() override {
        ++beeps;
    }
    void BeginWaitCursor() override {
        ++wait_depth;
        ++wait_cursors;
    }
    void EndWaitCursor() override {
        --wait_depth;
    }

    std::optional<fs::NativeString> ChooseFolder(const Text& title) override {
        folder_titles.push_back(title);
        return std::exchange(next_folder, std::nullopt);
    }
    std::optional<ui::SaveChoice> ChooseSavePath(const ui::SaveChooserSettings& settings) override {
        save_choosers.push_back(settings);
        const std::size_t filter = std::exchange(next_save_filter, 0);
        if (const auto path = std::exchange(next_save_path, std::nullopt)) {
            return ui::SaveChoice{*path, filter};
        }
        return std::nullopt;
    }
    void ShowStopMessage(const Text& text) override {
        stop_messages.push_back(text);
    }
    ui::SettingsStore& Settings() override {
        return kept;
    }

    // Background work runs at once, on the caller's thread, unless the test
    // holds it: then it waits in `held` until RunHeld.
    void RunInBackground(std::function<void()> work, std::function<void()> finished) override {
        if (hold_background) {
            held.emplace_back(std::move(work), std::move(finished));
            return;
        }
        work();
        finished();
    }
    void PostToUiThread(std::function<void()> task) override {
        task();
    }

    // Runs the background work held so far, as if its thread ended now.
    void RunHeld() {
        auto jobs = std::move(held);
        held.clear();
        for (auto& [work, finished] : jobs) {
            work();
            finished();
        }
    }

    bool hold_background = false;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;
    std::map<unsigned, bool> menu_enabled;
};

}  // namespace korvel::testing
