// The window layer on Win32: dialogs built in memory from the templates in
// res/, the real system menu, the common choosers and the message box.
//
// A dialog is created modeless and run by the layer's own loop, so every
// key-down passes DialogEvents::PreTranslateMessage before IsDialogMessageW
// sees it (Enter and Esc included), and a test can open the main dialog and
// drive it without a modal loop of its own. Tests can also answer the
// choosers and the message box instead of a user (the Answer... setters), so
// no test waits on a window.
//
// Grids are owner-data list views (ListViewGrid), resizable dialogs move
// their controls by their Follow flags (DialogResizer). OnControlChange and
// OnGridSelectionChange tell only what the user did: while the layer sets a
// text, a selection, items or rows for the program, the controls' own
// notifications of it are not passed on. A user's selection change, which
// the list view tells in several notifications (the old rows off, the new
// on), reaches the dialog once, from the message queue.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "background_threads.h"
#include "list_view_grid.h"
#include "win32_headers.h"
#include "win32_settings_store.h"
#include "window_layer.h"

namespace korvel::ui {

class Win32WindowLayer : public WindowLayer {
public:
    // Answers the folder chooser, given its title: a folder, or nothing for a
    // cancel.
    using FolderAnswer = std::function<std::optional<std::wstring>(const std::wstring& title)>;
    // Answers the save chooser, given everything it was set up with; it may
    // choose a file type as the user would (nFilterIndex).
    using SaveAnswer = std::function<std::optional<std::wstring>(OPENFILENAMEW& settings)>;
    // Sees a message box (text, caption, type) instead of the user.
    using MessageBoxAnswer =
        std::function<void(const std::wstring& text, const std::wstring& caption, UINT type)>;

    // `instance` holds the resources (icon 128); the layer lives on the thread
    // that shows the dialogs.
    explicit Win32WindowLayer(HINSTANCE instance);
    ~Win32WindowLayer() override;
    Win32WindowLayer(const Win32WindowLayer&) = delete;
    Win32WindowLayer& operator=(const Win32WindowLayer&) = delete;

    // Creates dialog `template_id` (OnInitDialog runs in it) as the innermost
    // dialog, shown, and returns its window; nullptr for an unknown template.
    // RunModal is this and the layer's loop. The dialog stays the innermost
    // one until it is destroyed.
    HWND Open(int template_id, DialogEvents& events);
    // Handles the thread's messages as the dialogs' loop does until `done`
    // returns true or `timeout_ms` passes; returns `done()`.
    bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms);

    void AnswerFolderChooserWith(FolderAnswer answer) { m_folderAnswer = std::move(answer); }
    void AnswerSaveChooserWith(SaveAnswer answer) { m_saveAnswer = std::move(answer); }
    void AnswerMessageBoxesWith(MessageBoxAnswer answer) { m_messageBoxAnswer = std::move(answer); }
    // Keeps the window's settings under registry key `key` of
    // HKEY_CURRENT_USER instead of Software\KORVEL, apart from the user's.
    void KeepSettingsUnder(std::wstring key) { m_settings = Win32SettingsStore(std::move(key)); }

    int RunModal(int template_id, DialogEvents& events) override;
    void EndDialog(int result) override;

    Text GetControlText(int id) const override;
    void SetControlText(int id, const Text& text) override;
    fs::NativeString GetControlPath(int id) const override;
    void SetControlPath(int id, const fs::NativeString& path) override;
    bool IsChecked(int id) const override;
    void SetChecked(int id, bool checked) override;
    void EnableControl(int id, bool enabled) override;

    bool HasSystemMenu() const override;
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(unsigned command, const Text& text) override;
    void EnableSystemMenuItem(unsigned command, bool enabled) override;

    Icon LoadIconResource(int resource_id) override;
    void SetIcon(Icon icon, bool big) override;

    void Beep() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    std::optional<fs::NativeString> ChooseFolder(const Text& title) override;
    std::optional<SaveChoice> ChooseSavePath(const SaveChooserSettings& settings) override;
    void ShowStopMessage(const Text& text) override;
    void SetGridColumns(int id, const std::vector<GridColumn>& columns) override;
    void SetGridRows(int id, const GridRows* rows) override;
    void SetGridSortMark(int id, int column, bool ascending) override;
    std::vector<std::size_t> GetGridSelection(int id) const override;
    void SelectGridRow(int id, std::size_t row) override;
    void SetComboItems(int id, const std::vector<Text>& items) override;
    int GetComboSelection(int id) const override;
    void SetComboSelection(int id, int index) override;
    void CopyToClipboard(const std::string& text) override;
    bool OpenFolder(const fs::NativeString& folder) override;
    bool OpenAddress(const std::string& address) override;
    SettingsStore& Settings() override;

    void RunInBackground(std::function<void()> work, std::function<void()> finished) override;
    void PostToUiThread(std::function<void()> task) override;

private:
    struct Dialog;
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK TaskWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR HandleDialogMessage(Dialog& dialog, UINT message, WPARAM wparam, LPARAM lparam);
    // WM_COMMAND: button clicks, and the user's changes to edits and combo
    // boxes.
    INT_PTR HandleCommand(Dialog& dialog, int id, UINT code, HWND control);
    // WM_NOTIFY from grid `id`.
    INT_PTR HandleGridNotify(Dialog& dialog, int id, ListViewGrid& grid, NMHDR& header);
    // Posts one OnGridSelectionChange for grid `id`, unless the program is
    // setting it or one already waits.
    void TellSelectionChange(Dialog& dialog, int id);
    // Passes `message` to the innermost dialog's PreTranslateMessage, then to
    // IsDialogMessageW, then on to its window.
    void Dispatch(MSG& message);
    void RunPostedTasks();
    HWND Innermost() const;
    HWND Control(int id) const;
    // Grid `id` of the innermost dialog; nullptr where it has none.
    ListViewGrid* Grid(int id) const;

    HINSTANCE m_instance;
    std::vector<std::unique_ptr<Dialog>> m_dialogs;  // open dialogs, the innermost last
    int m_waitDepth = 0;
    // Above 0 while the layer changes controls for the program.
    int m_programSetting = 0;
    HWND m_taskWindow = nullptr;  // receives what other threads post
    std::mutex m_tasksMutex;
    std::vector<std::function<void()>> m_tasks;
    BackgroundThreads m_background{
        [this](std::function<void()> task) { PostToUiThread(std::move(task)); }};
    FolderAnswer m_folderAnswer;
    SaveAnswer m_saveAnswer;
    Win32SettingsStore m_settings;
    MessageBoxAnswer m_messageBoxAnswer;
};

}  // namespace korvel::ui
