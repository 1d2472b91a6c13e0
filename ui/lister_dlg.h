// CListerDlg: the program's main window. It holds the working state (the last
// search with its folder and entries, the rows of the last list run, the last
// saved path) and
// wires the buttons to the engine's search and list run. It knows no file
// format and talks to the screen only through the window layer.
//
// The search and the list run work off the window's thread, so the window
// keeps painting: the running command's status box shows progress, its button
// reads "中止" and stops the run at the next chart, and every other control
// is disabled meanwhile, so no click waits in a queue. A run that is stopped
// or fails changes nothing: the entries, the rows and both status boxes stay
// as they were (a FileError still shows its stop box), and a search that does
// not end puts the folder of the search kept back into the folder box, so the
// window names what リスト作成 and 保存 act on. A search that ends drops the
// rows of the search before it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "controls.h"
#include "dialog.h"
#include "fs/file_system.h"
#include "list/chart_row.h"
#include "list/search_run.h"
#include "output/list_layout.h"
#include "text/sjis_text.h"
#include "window_run.h"

namespace korvel::ui {

class CListerDlg : public CDialog {
public:
    // With `start_folder`, the window opens on it: the folder box shows it,
    // and it is searched and listed at once, as 検索 then リスト作成 would.
    explicit CListerDlg(WindowLayer& layer,
                        std::optional<fs::NativeString> start_folder = std::nullopt);

    // Dialog data, bound in DoDataExchange.
    CButton m_chkByJuke;            // 1010: one table per juke
    CButton m_chkShowClear;         // 1009: clear column from the folder's clear.dat
    CButton m_chkSubfolders;        // 1008: every subfolder instead of the juke layout
    CButton m_chkAllFormats;        // 1011: .bme, .bml and .pms charts besides .bms
    CEdit m_editAnalysis;           // 1007: status of the last list run
    CEdit m_editOutFile;            // 1003: path of the last saved file
    CEdit m_editFolder;             // 1002: the search folder
    Text m_strSearchResult;         // exchanged with 1005: status of the last search
    Icon m_hIcon;                   // icon 128
    fs::NativeString m_strOutPath;  // the last saved file, as the chooser gave it
    // The rows of the last complete list run and their layout (nothing
    // before the first): the save writes them as the page, CSV or JSON.
    std::vector<ChartRow> m_rows;
    std::optional<ListLayout> m_layout;
    // The last complete search: the folder it searched, its layout and
    // formats, and the finder with the charts it found. The list run takes
    // the folder from here, never from the folder box again.
    SearchResult m_search;

    // Adds the about entry to the system menu, sets the window icon,
    // disables 保存 and 一覧 until there is a list and puts back what the window kept
    // from its last start: the folder, the four check boxes, the save
    // folder and file type. A kept value that is no longer sound (a number
    // out of range) is passed over.
    bool OnInitDialog() override;
    // The about entry opens the about box.
    void OnSysCommand(unsigned id) override;
    // Enter beeps and Esc does nothing, so that neither presses a button or
    // ends the dialog: only the close box does.
    bool PreTranslateMessage(const KeyMessage& message) override;

    // Command handlers. A FileError leaves them; OnCommand reports it.
    void OnBrowse();      // folder chooser -> folder box; a cancel keeps the box
    void OnSearch();      // search the folder box's folder, count into 1005; or stop it
    void OnSubfolders();  // the clear column and juke tables need the juke layout
    void OnMakeList();    // list run of m_search -> m_rows, status into 1007; or stop it
    void OnSave();        // m_rows as the page, CSV or JSON -> a chosen file, its path into 1003
    void OnShowTables();  // the table window for the folder of m_search, or of the folder box
    void OnShowList();    // m_rows in the list window

    // True while a search or list run works.
    bool IsRunning() const { return m_run.IsRunning(); }

    // For tests: called on the run's thread before each chart of a list run
    // (with its index) and after each folder of a search (with the charts
    // found so far), so a test can hold a run where it likes.
    std::function<void(int command, std::int32_t step)> m_runHookForTesting;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    void DispatchCommand(int id) override;
    // The close box during a run stops it first; the dialog ends when the
    // run has.
    void OnCancel() override;

private:
    struct RunResult;
    // Starts `work` off the window's thread as command `command`; `done`
    // takes its result on the window's thread. `status_box` shows progress.
    void StartRun(int command, int status_box, std::function<void(RunResult&)> work,
                  std::function<void(RunResult&)> done);
    void FinishRun(RunResult& result, const std::exception_ptr& failure,
                   const std::function<void(RunResult&)>& done);
    // Called on the run's thread with the progress text; false once the run
    // is to stop.
    bool ReportProgress(int command, std::int32_t step, const Text& text);
    // Shows `text` in status box `box` (1005 or 1007): the one way both are
    // filled, with progress, a result or the text they had before a run.
    void ShowStatus(int box, const Text& text);
    void EnableControls(bool enable);
    // 保存 and 一覧: enabled exactly while there is a list of the search.
    void EnableListCommands();
    // The folder box and the check boxes into the layer's settings store,
    // for the next start.
    void KeepWindowSettings();
    void RestoreWindowSettings();

    fs::NativeString m_saveFolder;  // where the last save went; the chooser starts there
    std::size_t m_saveType = 0;     // the file type of the last save
    std::optional<fs::NativeString> m_startFolder;  // the folder the program was opened on
    bool m_listAfterSearch = false;                 // the search under way is that folder's

    WindowRun m_run{layer()};
    int m_runCommand = 0;  // the command of the run under way, 0 when none
    int m_statusBox = 0;   // its status box
    Text m_statusBefore;   // what that box showed before the run
};

}  // namespace korvel::ui
