#include "lister_dlg.h"

#include <utility>

#include "about_dlg.h"
#include "cp932_codec.h"
#include "list_run.h"
#include "resource.h"
#include "resource_string.h"
#include "search_run.h"

namespace korvel::ui {

CListerDlg::CListerDlg(WindowLayer& layer)
    : CDialog(res::IDD_MAIN, layer), m_hIcon(layer.LoadIcon(res::IDR_MAINFRAME)) {}

void CListerDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, res::IDC_BYJUKE, m_chkByJuke);
    DDX_Control(dx, res::IDC_SHOWCLEAR, m_chkShowClear);
    DDX_Control(dx, res::IDC_SUBFOLDERS, m_chkSubfolders);
    DDX_Control(dx, res::IDC_ANALYSIS, m_editAnalysis);
    DDX_Control(dx, res::IDC_OUTFILE, m_editOutFile);
    DDX_Control(dx, res::IDC_FOLDER, m_editFolder);
    DDX_Text(dx, res::IDC_SEARCHRESULT, m_strSearchResult);
}

void CListerDlg::DispatchCommand(int id) {
    switch (id) {
        case res::IDC_BROWSE:
            OnBrowse();
            break;
        case res::IDC_SAVE:
            OnSave();
            break;
        case res::IDC_SEARCH:
            OnSearch();
            break;
        case res::IDC_MAKELIST:
            OnMakeList();
            break;
        case res::IDC_SUBFOLDERS:
            OnSubfolders();
            break;
        default:
            CDialog::DispatchCommand(id);
            break;
    }
}

bool CListerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (layer().HasSystemMenu()) {
        const Text about = LoadResourceString(res::IDS_ABOUTBOX);
        if (!about.empty()) {
            layer().AppendSystemMenuSeparator();
            layer().AppendSystemMenuItem(res::IDM_ABOUTBOX, about);
        }
    }
    layer().SetIcon(m_hIcon, true);
    layer().SetIcon(m_hIcon, false);
    return true;
}

void CListerDlg::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0u) == res::IDM_ABOUTBOX) {
        CAboutDlg about(layer());
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id);
    }
}

bool CListerDlg::PreTranslateMessage(const KeyMessage& message) {
    switch (message.key) {
        case VirtualKey::kReturn:
            layer().Beep();
            return true;
        case VirtualKey::kEscape:
            return true;
        case VirtualKey::kOther:
            break;
    }
    return CDialog::PreTranslateMessage(message);
}

void CListerDlg::OnBrowse() {
    static const Text title = cp932::FromUtf8Literal("フォルダの選択");
    if (const auto folder = layer().ChooseFolder(title)) {
        m_editFolder.SetWindowText(*folder);
    }
}

void CListerDlg::OnSearch() {
    CWaitCursor wait(layer());
    SearchOptions options;
    options.subfolders = m_chkSubfolders.GetCheck();
    // The whole box text is the folder: paths of any length are searched.
    RunSearch(m_finder, m_editFolder.GetWindowText(), options, m_strSearchResult);
    UpdateData(false);
    layer().Beep();
}

void CListerDlg::OnSubfolders() {
    const bool juke_layout = !m_chkSubfolders.GetCheck();
    if (!juke_layout) {
        m_chkShowClear.SetCheck(false);
        m_chkByJuke.SetCheck(false);
    }
    m_chkShowClear.EnableWindow(juke_layout);
    m_chkByJuke.EnableWindow(juke_layout);
}

void CListerDlg::OnMakeList() {
    CWaitCursor wait(layer());
    ListOptions options;
    options.subfolders = m_chkSubfolders.GetCheck();
    options.show_clear = m_chkShowClear.GetCheck();
    options.by_juke = m_chkByJuke.GetCheck();
    const Text folder = options.show_clear ? m_editFolder.GetWindowText() : Text();
    // A run ended by a file error leaves the page as far as it got and the
    // status box as it was; the error box tells the user the list is not whole.
    Text page;
    Text status;
    RunList(options, folder, m_finder, page, status);
    m_strPage = std::move(page);
    m_editAnalysis.SetWindowText(status);
    layer().Beep();
}

void CListerDlg::OnSave() {
    static const Text filter = cp932::FromUtf8Literal(
        "htmlﾌｧｲﾙ(*.html,*.htm)|*.html|txtﾌｧｲﾙ(*.txt)|*.txt|全てのﾌｧｲﾙ(*.*)|*.*||");
    SaveChooserSettings settings;
    settings.default_suffix = "html";
    settings.default_name = "test";
    settings.overwrite_prompt = true;
    settings.filter = filter;
    const auto path = layer().ChooseSavePath(settings);
    if (!path) {
        return;
    }
    fs::WriteFileAtomically(*path, m_strPage);
    m_strOutPath = *path;
    m_editOutFile.SetWindowText(fs::PathToText(m_strOutPath));
}

}  // namespace korvel::ui
