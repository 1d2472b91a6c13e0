// CTablesDlg: the collection against a difficulty table, as korvel-list
// --against compares them. The player names the table (an http(s) address or
// a file, with the ten used last kept between starts); 比較 reads it (over
// the network, or the copy kept from an earlier fetch where that fails, as
// korvel-list does), searches the whole collection under the folder (every
// subfolder, every chart format, whatever the main window's check boxes say)
// and lists it with its digests (the result cache), off the window's thread.
// The levels grid shows the table's levels and courses with owned / total,
// the entries grid the entries of the one chosen.
//
// As in the main window, the run's progress shows in the status, 比較 reads
// "中止" and stops it at the next chart or step, and the other controls but
// 閉じる are disabled meanwhile; closing stops the run first. A run that is
// stopped or fails changes nothing shown but the status; a failure shows in a
// stop box and in the status. Only a table compared to the end joins the kept
// addresses. A fetch under way is not cut short: the stop takes effect when
// it ends, which the fetcher's timeouts bound.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog.h"
#include "fs/file_system.h"
#include "list/list_run.h"
#include "tables_view.h"
#include "text/sjis_text.h"
#include "window_run.h"

namespace korvel::ui {

// How many table addresses the combo box keeps.
inline constexpr std::size_t kKeptTableAddresses = 10;

class CTablesDlg : public CDialog {
public:
    // Compares the collection under `folder` (made absolute).
    CTablesDlg(WindowLayer& layer, fs::FolderPath folder);

    // Sets the grids' columns and puts the kept addresses into the combo
    // box, the last used first and in its box; a kept value that is empty or
    // holds a control character is passed over.
    bool OnInitDialog() override;

    void OnCompare();      // reads the table and compares; or stops the run
    void OnMissingOnly();  // the entries shown: all, or those not owned alone

    // The levels grid chooses the entries shown.
    void OnGridSelectionChange(int id) override;
    // An owned entry opens its chart's folder; one not owned, its addresses
    // that IsOpenableAddress allows (a stop box where it has none).
    void OnGridActivate(int id, std::size_t row) override;
    // The selected rows as tab-separated lines (CopiedRows).
    void OnGridCopy(int id) override;

    bool IsRunning() const { return m_run.IsRunning(); }
    // The comparison shown; nothing before the first.
    const TableView* View() const { return m_view.get(); }

    // For tests: called on the run's thread at each step and before each
    // chart, so a test can hold a run where it likes.
    std::function<void(std::int32_t step)> m_runHookForTesting;

protected:
    void DispatchCommand(int id) override;
    void OnCancel() override;

private:
    struct RunResult;
    // The run's work, on its own thread: table `source`, then the collection,
    // then what the window shows of them. Throws TableError or FileError.
    void Compare(const std::string& source, RunResult& result);
    // The whole collection under the folder with its digests; nothing once
    // the run is to stop.
    std::optional<ListResult> ListCollection();
    void FinishRun(RunResult& result, const std::exception_ptr& failure);
    // Called on the run's thread with the progress text; false once the run
    // is to stop.
    bool ReportProgress(std::int32_t step, const Text& text);
    void EnableControls(bool enable);
    void ShowLevels();
    void ShowEntries();
    std::vector<fs::NativeString> KeptAddresses() const;
    // `address` first among the kept ones, into the store and the combo box.
    void KeepAddress(const fs::NativeString& address);

    fs::FolderPath m_folder;
    std::unique_ptr<TableView> m_view;
    std::unique_ptr<LevelRows> m_levelRows;
    std::unique_ptr<EntryRows> m_entryRows;
    std::size_t m_level = 0;  // the level whose entries are shown

    WindowRun m_run{layer()};
    fs::NativeString m_runAddress;  // the table the run under way reads
    Text m_statusBefore;
};

}  // namespace korvel::ui
