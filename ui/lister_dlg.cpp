#include "lister_dlg.h"

#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "about_dlg.h"
#include "catalog_dlg.h"
#include "fs/failure_message.h"
#include "fs/file_error.h"
#include "fs/path_names.h"
#include "list/list_run.h"
#include "list/run_outcome.h"
#include "list/search_run.h"
#include "output/list_output.h"
#include "resource.h"
#include "resource_string.h"
#include "tables_dlg.h"
#include "text/cp932_codec.h"

namespace korvel::ui {

namespace {

// The keys of the window's settings.
constexpr const char* kFolderKey = "folder";
constexpr const char* kSaveFolderKey = "save_folder";
constexpr const char* kSaveTypeKey = "save_type";
// The four check boxes, each kept as 0 or 1.
struct CheckKey {
    int id;
    const char* key;
};
constexpr CheckKey kCheckKeys[] = {
    {res::IDC_SUBFOLDERS, "subfolders"},
    {res::IDC_SHOWCLEAR, "show_clear"},
    {res::IDC_BYJUKE, "by_juke"},
    {res::IDC_ALLFORMATS, "all_formats"},
};

// The file types of the save chooser and the format each saves: the page's
// three, then the formats other programs read.
struct FileType {
    const char* description;  // UTF-8
    std::vector<Text> patterns;
    ListFormat format;
};
const FileType kFileTypes[] = {
    {"htmlﾌｧｲﾙ(*.html,*.htm)", {"*.html", "*.htm"}, ListFormat::kPage},
    {"txtﾌｧｲﾙ(*.txt)", {"*.txt"}, ListFormat::kPage},
    {"全てのﾌｧｲﾙ(*.*)", {"*.*"}, ListFormat::kPage},
    {"CSVﾌｧｲﾙ(*.csv)", {"*.csv"}, ListFormat::kCsv},
    {"JSONﾌｧｲﾙ(*.json)", {"*.json"}, ListFormat::kJson},
};

// The name the save chooser offers for the list of folder `folder`: the
// folder's own name, or "list" for a root, which has none.
Text SaveNameFor(const fs::NativeString& folder) {
    const fs::NativeString name = fs::SplitPath(folder).name;
    return name.empty() ? Text("list") : fs::PathToText(name);
}

// `folder` made absolute (fs::AbsoluteFolder), or as it is where it cannot
// be: the search of it then says why.
fs::NativeString AbsoluteOrAsGiven(const fs::NativeString& folder) {
    try {
        return fs::AbsoluteFolder(folder);
    } catch (const FileError&) {
        return folder;
    }
}

}  // namespace

// What a run hands from its thread to the window's.
struct CListerDlg::RunResult {
    bool stopped = false;
    SearchResult search;           // of a search
    bool subfolders_hint = false;  // of a search that found nothing: HoldsChartsOfItsOwn
    ListResult list;               // of a list run
    ListLayout layout;             // of a list run
    Text status;                   // of a list run
};

CListerDlg::CListerDlg(WindowLayer& layer, std::optional<fs::NativeString> start_folder)
    : CDialog(res::IDD_MAIN, layer),
      m_hIcon(layer.LoadIconResource(res::IDR_MAINFRAME)),
      m_startFolder(std::move(start_folder)) {}

void CListerDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, res::IDC_BYJUKE, m_chkByJuke);
    DDX_Control(dx, res::IDC_SHOWCLEAR, m_chkShowClear);
    DDX_Control(dx, res::IDC_SUBFOLDERS, m_chkSubfolders);
    DDX_Control(dx, res::IDC_ALLFORMATS, m_chkAllFormats);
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
        case res::IDC_SHOWTABLES:
            OnShowTables();
            break;
        case res::IDC_SHOWLIST:
            OnShowList();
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
    // An empty file is never saved as if it were a list, nor an empty list
    // shown.
    EnableListCommands();
    RestoreWindowSettings();
    if (m_startFolder) {
        // As if the user typed the folder and clicked 検索, then リスト作成
        // once the search ends; posted, so the window shows first. The box
        // holds it absolute, as it is kept for the next start, which may
        // have another working folder.
        m_editFolder.SetWindowPath(AbsoluteOrAsGiven(*m_startFolder));
        m_listAfterSearch = true;
        layer().PostToUiThread([this] { OnCommand(res::IDC_SEARCH); });
    }
    return true;
}

void CListerDlg::RestoreWindowSettings() {
    const SettingsStore& settings = layer().Settings();
    if (const auto folder = settings.ReadPath(kFolderKey); folder && !folder->empty()) {
        m_editFolder.SetWindowPath(*folder);
    }
    for (const CheckKey& check : kCheckKeys) {
        const std::optional<int> value = settings.ReadNumber(check.key);
        if (value == 0 || value == 1) {
            layer().SetChecked(check.id, *value == 1);
        }
    }
    // The clear column and juke tables still need the juke layout.
    OnSubfolders();
    if (const auto folder = settings.ReadPath(kSaveFolderKey)) {
        m_saveFolder = *folder;
    }
    const std::optional<int> type = settings.ReadNumber(kSaveTypeKey);
    if (type && *type >= 0 && static_cast<std::size_t>(*type) < std::size(kFileTypes)) {
        m_saveType = static_cast<std::size_t>(*type);
    }
}

void CListerDlg::KeepWindowSettings() {
    SettingsStore& settings = layer().Settings();
    const fs::NativeString folder = m_editFolder.GetWindowPath();
    if (!folder.empty()) {
        settings.WritePath(kFolderKey, folder);
    }
    for (const CheckKey& check : kCheckKeys) {
        settings.WriteNumber(check.key, layer().IsChecked(check.id) ? 1 : 0);
    }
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

void CListerDlg::OnCancel() {
    if (IsRunning()) {
        m_run.StopAndClose();
        return;
    }
    KeepWindowSettings();
    CDialog::OnCancel();
}

void CListerDlg::OnBrowse() {
    static const Text title = cp932::FromUtf8Literal("フォルダの選択");
    if (const auto folder = layer().ChooseFolder(title)) {
        m_editFolder.SetWindowPath(*folder);
    }
}

void CListerDlg::OnSearch() {
    if (m_runCommand == res::IDC_SEARCH) {
        m_run.Stop();
        return;
    }
    SearchOptions options;
    options.subfolders = m_chkSubfolders.GetCheck();
    options.all_formats = m_chkAllFormats.GetCheck();
    // The whole box text is the folder: paths of any length are searched. It
    // is opened as the characters in the box, never through their text.
    fs::FolderPath folder =
        fs::ResolveFolder(m_editFolder.GetWindowPath(), m_editFolder.GetWindowText());
    StartRun(
        res::IDC_SEARCH, res::IDC_SEARCHRESULT,
        [this, options, folder = std::move(folder)](RunResult& result) {
            static const Text label = cp932::FromUtf8Literal("検索中　：　");
            ScanObserver observer;
            observer.progress = [this](std::int32_t found) {
                return ReportProgress(res::IDC_SEARCH, found, label + FormatInt(found));
            };
            result.search = RunSearch(folder, options, observer);
            result.stopped = result.search.outcome == RunOutcome::kStopped;
            // A first try on a song folder would otherwise end at a bare 0.
            result.subfolders_hint = !result.stopped && result.search.entries.empty() &&
                                     !options.subfolders && HoldsChartsOfItsOwn(folder, options);
        },
        [this](RunResult& result) {
            m_search = std::move(result.search);
            ShowStatus(res::IDC_SEARCHRESULT,
                       SearchStatusText(static_cast<std::int32_t>(m_search.entries.size())) +
                           (result.subfolders_hint ? SubfoldersHintText() : Text()));
            // The list of the search before lists another folder: 保存 must
            // not write it as this one's, so it waits for リスト作成.
            m_rows.clear();
            m_layout.reset();
            ShowStatus(res::IDC_ANALYSIS, Text());
            EnableListCommands();
            // Kept now too, so a window that never closes normally (a
            // session ended under it) still starts where it was.
            KeepWindowSettings();
        });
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
    if (m_runCommand == res::IDC_MAKELIST) {
        m_run.Stop();
        return;
    }
    ListOptions options;
    // A second list of a large collection reads only the charts that changed.
    options.use_cache = true;
    options.show_clear = m_chkShowClear.GetCheck();
    options.by_juke = m_chkByJuke.GetCheck();
    // The list is run before the save chooses its format, and the CSV and
    // JSON it may choose carry each chart's details and digests; the page
    // leaves them out (WantsDetails).
    options.details = WantsDetails(ListFormat::kCsv, true);
    options.hashes = WantsHashes(ListFormat::kCsv, options.details);
    // The search is only read by the run, and nothing changes it while the
    // run works: the search is disabled meanwhile.
    StartRun(
        res::IDC_MAKELIST, res::IDC_ANALYSIS,
        [this, options](RunResult& result) {
            static const Text label = cp932::FromUtf8Literal("解析中　　：　");
            ListObserver observer;
            observer.progress = [this](std::int32_t done, std::int32_t total) {
                return ReportProgress(res::IDC_MAKELIST, done,
                                      label + FormatInt(done) + " / " + FormatInt(total));
            };
            result.list = RunList(m_search, options, observer);
            result.stopped = result.list.outcome == RunOutcome::kStopped;
            result.layout = ListLayout{m_search.folder.text,  m_search.options.subfolders,
                                       options.show_clear,    options.by_juke,
                                       options.hashes,        options.details,
                                       m_search.folder.native};
            result.status = ListStatusText(result.list.missing_fields);
        },
        [this](RunResult& result) {
            m_rows = std::move(result.list.rows);
            m_layout = std::move(result.layout);
            ShowStatus(res::IDC_ANALYSIS, result.status);
            EnableListCommands();
        });
}

void CListerDlg::OnShowList() {
    if (!m_layout) {
        return;  // 一覧 is disabled until there is a list
    }
    CCatalogDlg catalog(layer(), m_rows, *m_layout);
    catalog.DoModal();
}

void CListerDlg::OnSave() {
    if (!m_layout) {
        return;  // 保存 is disabled until there is a list
    }
    SaveChooserSettings settings;
    settings.default_suffix = "html";
    settings.default_name = SaveNameFor(m_search.folder.native);
    settings.overwrite_prompt = true;
    for (const FileType& type : kFileTypes) {
        settings.filters.push_back({cp932::FromUtf8Literal(type.description), type.patterns});
    }
    settings.first_filter = m_saveType;
    settings.start_folder = m_saveFolder;
    const auto choice = layer().ChooseSavePath(settings);
    if (!choice) {
        return;
    }
    const std::size_t type = choice->filter < std::size(kFileTypes) ? choice->filter : 0;
    SaveList(m_rows, *m_layout, kFileTypes[type].format, choice->path);
    m_strOutPath = choice->path;
    m_editOutFile.SetWindowPath(m_strOutPath);
    m_saveFolder = fs::FolderOf(choice->path);
    m_saveType = type;
    SettingsStore& kept = layer().Settings();
    kept.WritePath(kSaveFolderKey, m_saveFolder);
    kept.WriteNumber(kSaveTypeKey, static_cast<int>(m_saveType));
}

void CListerDlg::OnShowTables() {
    // A run of this window must not end while the table window is over it.
    if (IsRunning()) {
        layer().Beep();
        return;
    }
    fs::FolderPath folder = m_search.folder;
    if (folder.native.empty()) {
        folder = fs::ResolveFolder(m_editFolder.GetWindowPath(), m_editFolder.GetWindowText());
    }
    if (folder.native.empty()) {
        layer().ShowStopMessage(cp932::FromUtf8Literal("先にフォルダを選択してください。"));
        return;
    }
    CTablesDlg tables(layer(), std::move(folder));
    tables.DoModal();
}

// ---- Runs off the window's thread -------------------------------------------

void CListerDlg::StartRun(int command, int status_box, std::function<void(RunResult&)> work,
                          std::function<void(RunResult&)> done) {
    static const Text stop_caption = cp932::FromUtf8Literal("中止");
    m_runCommand = command;
    m_statusBox = status_box;
    m_statusBefore = layer().GetControlText(status_box);
    layer().BeginWaitCursor();
    EnableControls(false);
    layer().SetControlText(command, stop_caption);

    auto result = std::make_shared<RunResult>();
    m_run.Start([result, work = std::move(work)] { work(*result); },
                [this](const Text& progress) { ShowStatus(m_statusBox, progress); },
                [this, result, done = std::move(done)](const std::exception_ptr& failure) {
                    FinishRun(*result, failure, done);
                });
}

void CListerDlg::FinishRun(RunResult& result, const std::exception_ptr& failure,
                           const std::function<void(RunResult&)>& done) {
    static const Text search_caption = cp932::FromUtf8Literal("検索");
    static const Text list_caption = cp932::FromUtf8Literal("リスト作成");
    const int command = std::exchange(m_runCommand, 0);
    layer().SetControlText(command, command == res::IDC_SEARCH ? search_caption : list_caption);
    EnableControls(true);
    layer().EndWaitCursor();
    const bool complete = !result.stopped && !failure && !m_run.StopAsked();
    if (complete) {
        done(result);
        layer().Beep();
    } else {
        ShowStatus(m_statusBox, m_statusBefore);
        if (command == res::IDC_SEARCH && !m_search.folder.native.empty()) {
            // The search kept is what リスト作成 and 保存 act on: the box
            // names its folder, not the one that was not searched.
            m_editFolder.SetWindowPath(m_search.folder.native);
        }
    }
    if (m_run.CloseAsked()) {
        KeepWindowSettings();
        CDialog::OnCancel();
        return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& thrown) {
            layer().ShowStopMessage(FailureMessage(thrown));
        }
    }
    // A start on a folder lists what its search found; a search that did not
    // end leaves nothing to list.
    if (command == res::IDC_SEARCH && std::exchange(m_listAfterSearch, false) && complete) {
        OnCommand(res::IDC_MAKELIST);
    }
}

bool CListerDlg::ReportProgress(int command, std::int32_t step, const Text& text) {
    if (m_runHookForTesting) {
        m_runHookForTesting(command, step);
    }
    return m_run.Progress(text);
}

void CListerDlg::ShowStatus(int box, const Text& text) {
    if (box == res::IDC_SEARCHRESULT) {
        // Exchanged with the box: what it holds is what the box shows.
        m_strSearchResult = text;
        UpdateData(false);
    } else {
        m_editAnalysis.SetWindowText(text);
    }
}

void CListerDlg::EnableControls(bool enable) {
    for (const int id : {res::IDC_BROWSE, res::IDC_SEARCH, res::IDC_MAKELIST, res::IDC_SAVE,
                         res::IDC_FOLDER, res::IDC_SEARCHRESULT, res::IDC_ANALYSIS,
                         res::IDC_OUTFILE, res::IDC_SUBFOLDERS, res::IDC_SHOWCLEAR, res::IDC_BYJUKE,
                         res::IDC_ALLFORMATS, res::IDC_SHOWLIST, res::IDC_SHOWTABLES}) {
        layer().EnableControl(id, enable || id == m_runCommand);
    }
    if (enable) {
        // Back to what the options and the page allow.
        OnSubfolders();
        EnableListCommands();
    }
    layer().EnableSystemMenuItem(res::IDM_ABOUTBOX, enable);
}

void CListerDlg::EnableListCommands() {
    for (const int id : {res::IDC_SAVE, res::IDC_SHOWLIST}) {
        layer().EnableControl(id, m_layout.has_value());
    }
}

}  // namespace korvel::ui
