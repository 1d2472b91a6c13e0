// CListerDlg: the program's one window. It holds the working state (the finder
// with the entries of the last search, the list page, the last saved path) and
// wires the buttons to the engine's search and list run. It knows no file
// format and talks to the screen only through the window layer.
#pragma once

#include "chart_finder.h"
#include "controls.h"
#include "dialog.h"
#include "file_system.h"
#include "sjis_text.h"

namespace korvel::ui {

class CListerDlg : public CDialog {
public:
    explicit CListerDlg(WindowLayer& layer);

    // Dialog data, bound in DoDataExchange.
    CButton m_chkByJuke;            // 1010: one table per juke
    CButton m_chkShowClear;         // 1009: clear column from the folder's clear.dat
    CButton m_chkSubfolders;        // 1008: every subfolder instead of the juke layout
    CEdit m_editAnalysis;           // 1007: status of the last list run
    CEdit m_editOutFile;            // 1003: path of the last saved file
    CEdit m_editFolder;             // 1002: the search folder
    Text m_strSearchResult;         // exchanged with 1005: status of the last search
    Icon m_hIcon;                   // icon 128
    fs::NativeString m_strOutPath;  // the last saved file, as the chooser gave it
    Text m_strPage;                 // the list page, as far as the last list run got
    CChartFinder m_finder;          // entries of the last search, until a list run uses them

    // Adds the about entry to the system menu and sets the window icon.
    bool OnInitDialog() override;
    // The about entry opens the about box.
    void OnSysCommand(unsigned id) override;
    // Enter beeps and Esc does nothing, so that neither presses a button or
    // ends the dialog: only the close box does.
    bool PreTranslateMessage(const KeyMessage& message) override;

    // Command handlers. A FileError leaves them; OnCommand reports it.
    void OnBrowse();      // folder chooser -> folder box; a cancel keeps the box
    void OnSearch();      // search the folder box's folder, count into 1005
    void OnSubfolders();  // the clear column and juke tables need the juke layout
    void OnMakeList();    // list run -> m_strPage, status into 1007; both kept on failure
    void OnSave();        // m_strPage -> a chosen file, its path into 1003

protected:
    void DoDataExchange(CDataExchange& dx) override;
    void DispatchCommand(int id) override;
};

}  // namespace korvel::ui
