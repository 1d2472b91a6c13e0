// What the dialog code asks of the window system, and nothing more.
//
// The dialogs (CListerDlg, CAboutDlg) talk only to this interface, so their
// logic runs the same over the Qt 6 layer (ui/qt/) and over the fake layer of
// the unit tests. Every text that crosses it is an engine Text (Shift_JIS);
// the layer converts at the screen. Paths cross it natively, never as texts:
// the folder box, the chosen folder, the chosen save path. The cells of a
// grid are UTF-8, since the charts' own texts hold what Shift_JIS lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel::ui {

// The key of a key-down that reaches PreTranslateMessage.
enum class VirtualKey {
    kReturn,  // Enter, on the main keyboard or the keypad
    kEscape,
    kOther,
};

struct KeyMessage {
    VirtualKey key = VirtualKey::kOther;
};

// An icon resource loaded by the layer.
struct Icon {
    int resource_id = 0;
};

// One choice of the save chooser's file types.
struct FileFilter {
    Text description;            // what the chooser shows, e.g. "txtﾌｧｲﾙ(*.txt)"
    std::vector<Text> patterns;  // the names it lists, e.g. "*.txt"; "*.*" is any
};

// Settings of the save chooser.
struct SaveChooserSettings {
    // Added to a name typed without one, e.g. "html", where the file type
    // chosen does not name one of its own: "*.csv" adds "csv", "*.*" this.
    Text default_suffix;
    Text default_name;  // the name offered at first, e.g. "test"
    bool overwrite_prompt = true;
    std::vector<FileFilter> filters;
    std::size_t first_filter = 0;  // the index in `filters` chosen at first
    // The folder the chooser opens in; empty, or one that is not there: the
    // desktop.
    fs::NativeString start_folder;
};

// The window's settings, kept between starts by the layer (Qt's settings
// file on Linux, the registry on Windows). A value comes back as it was
// written, or not at all: a missing or unreadable one is nothing, and what a
// damaged store could still hand back is for the dialog to judge.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The path kept under ASCII `key`.
    virtual std::optional<fs::NativeString> ReadPath(const char* key) const = 0;
    virtual void WritePath(const char* key, const fs::NativeString& path) = 0;
    // The whole number kept under ASCII `key`; nothing for one that is none.
    virtual std::optional<int> ReadNumber(const char* key) const = 0;
    virtual void WriteNumber(const char* key, int value) = 0;
};

// A column of a grid control.
struct GridColumn {
    Text title;
    int width = 0;         // in dialog units
    bool numeric = false;  // numbers: aligned right
};

// The rows a grid control shows. The layer asks for a cell only when it comes
// into view, so a grid of 100,000 rows costs the screen nothing per row; the
// order and the choice of rows (a sort, a filter) are the dialog's.
class GridRows {
public:
    virtual ~GridRows() = default;
    virtual std::size_t RowCount() const = 0;
    // The text of cell (`row`, `column`) in UTF-8.
    virtual std::string CellText(std::size_t row, std::size_t column) const = 0;
};

// What the user chose in the save chooser.
struct SaveChoice {
    fs::NativeString path;
    std::size_t filter = 0;  // the index in `filters` of the file type chosen
};

// The messages a dialog handles. The layer calls them on the UI thread, one at
// a time, each to completion.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;

    // The dialog's controls exist; returns true to give the focus to the first
    // control in tab order.
    virtual bool OnInitDialog() = 0;
    // Button `id` was clicked (a check box has already toggled itself).
    virtual void OnCommand(int id) = 0;
    // System-menu command `id` was chosen.
    virtual void OnSysCommand(unsigned id) = 0;
    // Every key-down for the dialog or one of its controls passes here first;
    // returns true to drop it, false for the dialog's normal processing
    // (Enter presses the default button, Esc cancels, Tab moves on).
    virtual bool PreTranslateMessage(const KeyMessage& message) = 0;

    // The user changed the text of edit box or editable combo box `id`
    // (each keystroke), or the choice of drop-down list `id`. Not called for
    // what the dialog itself sets.
    virtual void OnControlChange(int /*id*/) {}
    // Grid `id`: the header of `column` was clicked.
    virtual void OnGridHeaderClick(int /*id*/, std::size_t /*column*/) {}
    // Grid `id`: `row` was double-clicked, or Enter was pressed on it.
    virtual void OnGridActivate(int /*id*/, std::size_t /*row*/) {}
    // Grid `id`: the selected rows changed (by the user).
    virtual void OnGridSelectionChange(int /*id*/) {}
    // Grid `id`: the user asked to copy its selected rows (Ctrl+C).
    virtual void OnGridCopy(int /*id*/) {}
};

class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // Shows dialog template `template_id` modally with `events` as its message
    // handler and returns how it ended (IDOK, IDCANCEL). Dialogs
    // nest; the calls below address the innermost open one, which is the one
    // whose handler is running.
    virtual int RunModal(int template_id, DialogEvents& events) = 0;
    // Ends the innermost dialog; its RunModal returns `result`.
    virtual void EndDialog(int result) = 0;

    // Control texts, as the control shows them.
    virtual Text GetControlText(int id) const = 0;
    virtual void SetControlText(int id, const Text& text) = 0;
    // An edit box's (or an editable combo box's) text as a path: the
    // characters on the screen straight to the system's form (UTF-8 on
    // Linux, UTF-16 on Windows), and back.
    virtual fs::NativeString GetControlPath(int id) const = 0;
    virtual void SetControlPath(int id, const fs::NativeString& path) = 0;
    // Check states of check boxes.
    virtual bool IsChecked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual void EnableControl(int id, bool enabled) = 0;

    // Whether the dialog has a system menu, and adding to it: a chosen item
    // comes back as OnSysCommand(`command`).
    virtual bool HasSystemMenu() const = 0;
    virtual void AppendSystemMenuSeparator() = 0;
    virtual void AppendSystemMenuItem(unsigned command, const Text& text) = 0;
    virtual void EnableSystemMenuItem(unsigned command, bool enabled) = 0;

    virtual Icon LoadIconResource(int resource_id) = 0;
    // Sets the dialog's big (task switcher) or small (caption) icon.
    virtual void SetIcon(Icon icon, bool big) = 0;

    // The "OK" sound.
    virtual void Beep() = 0;
    // The cursor that says the program is busy, here while a long command
    // works in the background. They nest: the normal cursor returns at the
    // last end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // The folder chooser (file-system folders only); the chosen folder, or
    // nothing when the user cancelled.
    virtual std::optional<fs::NativeString> ChooseFolder(const Text& title) = 0;
    // The save chooser; the chosen native path and file type, or nothing
    // when the user cancelled. It does not change the process's working
    // folder.
    virtual std::optional<SaveChoice> ChooseSavePath(const SaveChooserSettings& settings) = 0;
    // A message box with the stop icon and an OK button; returns when closed.
    virtual void ShowStopMessage(const Text& text) = 0;

    // Grid controls: the columns, then the rows. The grid shows `rows` anew
    // (after a sort or a filter: nothing selected, scrolled to the top) and
    // asks it for cells until the next SetGridRows; `rows` must live that
    // long. nullptr empties the grid.
    virtual void SetGridColumns(int id, const std::vector<GridColumn>& columns) = 0;
    virtual void SetGridRows(int id, const GridRows* rows) = 0;
    // The sort mark in the header: on `column`, ascending or not; -1: none.
    virtual void SetGridSortMark(int id, int column, bool ascending) = 0;
    // The selected rows, in ascending order.
    virtual std::vector<std::size_t> GetGridSelection(int id) const = 0;
    // Selects `row` alone and scrolls it into view.
    virtual void SelectGridRow(int id, std::size_t row) = 0;

    // Combo boxes (a drop-down list, or an editable box with a list): the
    // items, and the index of the one chosen (-1: none). An editable one's
    // text is its control text or path, as an edit box's.
    virtual void SetComboItems(int id, const std::vector<Text>& items) = 0;
    virtual int GetComboSelection(int id) const = 0;
    virtual void SetComboSelection(int id, int index) = 0;

    // Puts UTF-8 `text` on the system's clipboard.
    virtual void CopyToClipboard(const std::string& text) = 0;
    // Opens `folder` in the system's file manager; false where it could
    // not be started.
    virtual bool OpenFolder(const fs::NativeString& folder) = 0;
    // Opens `address` in the system's web browser. The caller has checked
    // that it is an http or https address (ASCII); false where no browser
    // could be started.
    virtual bool OpenAddress(const std::string& address) = 0;

    // The store of the window's settings; it lives as long as the layer.
    virtual SettingsStore& Settings() = 0;

    // Runs `work` on a thread of its own and returns at once: the dialog goes
    // on handling messages (painting, clicks) meanwhile. `finished` runs on
    // the UI thread once `work` has returned. `work` must not call the layer.
    virtual void RunInBackground(std::function<void()> work, std::function<void()> finished) = 0;
    // Runs `task` on the UI thread soon, after the tasks posted before it.
    // May be called from any thread; the UI thread itself never waits for it.
    virtual void PostToUiThread(std::function<void()> task) = 0;
};

}  // namespace korvel::ui
