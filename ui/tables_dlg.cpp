/*
 * Compares a difficulty table with the collection in a folder and shows the outcome in two grids,
 * the levels and the entries of the level chosen. OnCompare takes the address and starts a run;
 * Compare reads the table, lists the collection and leaves a TableView in a RunResult, which
 * FinishRun moves into the dialog. Progress reports also carry the request to stop back to the
 * work, and a run that stops or fails leaves the earlier comparison on show. Both rows objects are
 * built from m_view, so they are dropped before it is replaced. Only a complete comparison puts
 * its address at the front of the kept ones.
 */
#include "tables_dlg.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "fs/failure_message.h"
#include "list/list_run.h"
#include "list/run_outcome.h"
#include "list/search_run.h"
#include "resource.h"
#include "tables/table_comparison.h"
#include "tables/table_error.h"
#include "tables/table_reading.h"
#include "tables_address.h"
#include "text/cp932_codec.h"
#ifdef _WIN32
#include "text/utf16.h"
#endif

namespace korvel::ui {

namespace {

// The kept addresses: "TableAddress0", the last used, to "TableAddress9".
std::string AddressKey(std::size_t index) {
    return "TableAddress" + std::to_string(index);
}

// A kept address a damaged store could hand back: nothing, or a control
// character no typed address holds.
bool IsSoundAddress(const fs::NativeString& address) {
    if (address.empty()) {
        return false;
    }
    for (const fs::NativeString::value_type c : address) {
        // Made unsigned first: where char is signed, bytes from 0x80 up, as in any UTF-8 name
        // beyond ASCII, would be negative and count as control characters.
        const auto code = static_cast<std::make_unsigned_t<fs::NativeString::value_type>>(c);
        if (code < 0x20 || code == 0x7F) {
            return false;
        }
    }
    return true;
}

// What the engine takes: the characters typed, in UTF-8.
std::string SourceOf(const fs::NativeString& address) {
#ifdef _WIN32
    return win32::Utf8FromWide(address);
#else
    return address;
#endif
}

// UTF-8 from a table (its name, an error naming it) as a text.
Text TextOf(const std::string& utf8) {
    std::optional<Text> text = cp932::FromUtf8(utf8);
    // Bytes that do not convert as UTF-8 are read as legacy bytes, so a table with a badly encoded
    // name still gets a text.
    return text ? std::move(*text) : cp932::FromLegacyBytes(utf8);
}

Text Literal(const char* utf8) {
    return cp932::FromUtf8Literal(utf8);
}

// "Starlight　：　所持 5 / 1,234 譜面（ハッシュなし 2）"
Text SummaryText(const TableView& view) {
    return TextOf(view.name) + Literal("　：　所持 ") + CountText(view.owned) + " / " +
           CountText(view.total) + Literal(" 譜面（ハッシュなし ") + CountText(view.no_hash) +
           Literal("）");
}

Text FailureText(const std::exception& failure) {
    // A table's message names the table and the fault, in UTF-8.
    if (dynamic_cast<const TableError*>(&failure) != nullptr) {
        return Literal("難易度表を読めませんでした。") + TextOf(failure.what());
    }
    return FailureMessage(failure);
}

}  // namespace

// What a run hands from its thread to the window's.
struct CTablesDlg::RunResult {
    // Set when a progress report or the listing ended the work early; `view` is null then.
    bool stopped = false;
    std::unique_ptr<TableView> view;
    bool used_kept_copy = false;  // the fetch failed; a copy kept before was read
    std::string fetched;          // when that copy was fetched
};

CTablesDlg::CTablesDlg(WindowLayer& layer, fs::FolderPath folder)
    : CDialog(res::IDD_TABLES, layer), m_folder(std::move(folder)) {}

void CTablesDlg::DispatchCommand(int id) {
    switch (id) {
        case res::IDC_COMPARE:
            OnCompare();
            break;
        case res::IDC_MISSINGONLY:
            OnMissingOnly();
            break;
        default:
            CDialog::DispatchCommand(id);
            break;
    }
}

bool CTablesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    layer().SetGridColumns(res::IDC_LEVELS, LevelRows::Columns());
    layer().SetGridColumns(res::IDC_ENTRIES, EntryRows::Columns());
    // The addresses are read as native paths and turned into texts only for the list; `kept` still
    // holds the exact form for the line below.
    const std::vector<fs::NativeString> kept = KeptAddresses();
    std::vector<Text> items;
    items.reserve(kept.size());
    for (const fs::NativeString& address : kept) {
        items.push_back(fs::PathToText(address));
    }
    layer().SetComboItems(res::IDC_TABLEADDRESS, items);
    if (!kept.empty()) {
        layer().SetComboSelection(res::IDC_TABLEADDRESS, 0);
        // After SetComboSelection, which puts the item's text in the line. The line has to hold
        // the address itself, since OnCompare reads it back with GetControlPath.
        layer().SetControlPath(res::IDC_TABLEADDRESS, kept.front());
    }
    return true;
}

std::vector<fs::NativeString> CTablesDlg::KeptAddresses() const {
    std::vector<fs::NativeString> kept;
    const SettingsStore& settings = layer().Settings();
    // Goes through every slot instead of ending at the first bad one, so gaps and repeats close
    // up: slots A, empty, B, A give A, B.
    for (std::size_t i = 0; i < kKeptTableAddresses; ++i) {
        const std::optional<fs::NativeString> address = settings.ReadPath(AddressKey(i).c_str());
        if (address && IsSoundAddress(*address) &&
            std::find(kept.begin(), kept.end(), *address) == kept.end()) {
            kept.push_back(*address);
        }
    }
    return kept;
}

void CTablesDlg::KeepAddress(const fs::NativeString& address) {
    // The address moves to the front and the others keep their order: with A, B, C kept, using B
    // gives B, A, C. With all slots full, a new address pushes out the last.
    std::vector<fs::NativeString> kept{address};
    // The whole old list is read before the first write below, which would otherwise overwrite
    // slots still to be read.
    for (fs::NativeString& earlier : KeptAddresses()) {
        if (earlier != address && kept.size() < kKeptTableAddresses) {
            kept.push_back(std::move(earlier));
        }
    }
    SettingsStore& settings = layer().Settings();
    std::vector<Text> items;
    for (std::size_t i = 0; i < kKeptTableAddresses; ++i) {
        // An empty value is none: one left from a longer list must not
        // come back.
        settings.WritePath(AddressKey(i).c_str(), i < kept.size() ? kept[i] : fs::NativeString());
        if (i < kept.size()) {
            items.push_back(fs::PathToText(kept[i]));
        }
    }
    layer().SetComboItems(res::IDC_TABLEADDRESS, items);
    layer().SetComboSelection(res::IDC_TABLEADDRESS, 0);
    layer().SetControlPath(res::IDC_TABLEADDRESS, address);
}

void CTablesDlg::OnCancel() {
    // The dialog cannot close during a run, because Compare uses its members from another thread.
    // The run is asked to stop, and FinishRun closes the dialog once it has ended.
    if (IsRunning()) {
        m_run.StopAndClose();
        return;
    }
    CDialog::OnCancel();
}

void CTablesDlg::OnCompare() {
    // During a run the same button means stop. Nothing is put back here; FinishRun does that when
    // the work has really ended.
    if (IsRunning()) {
        m_run.Stop();
        return;
    }
    const fs::NativeString address = layer().GetControlPath(res::IDC_TABLEADDRESS);
    if (address.empty()) {
        layer().ShowStopMessage(Literal("難易度表のアドレスかファイルを入力してください。"));
        return;
    }
    // Both are kept for FinishRun: the address is remembered only if the comparison completes, and
    // the status text returns if the run is stopped.
    m_runAddress = address;
    m_statusBefore = layer().GetControlText(res::IDC_TABLESTATUS);
    layer().BeginWaitCursor();
    EnableControls(false);
    layer().SetControlText(res::IDC_COMPARE, Literal("中止"));

    // Shared by the work and the finish function, so it lives as long as either needs it. They
    // take turns: Compare fills it, then FinishRun takes the view out.
    auto result = std::make_shared<RunResult>();
    m_run.Start(
        [this, result, source = SourceOf(address)] { Compare(source, *result); },
        [this](const Text& progress) { layer().SetControlText(res::IDC_TABLESTATUS, progress); },
        [this, result](const std::exception_ptr& failure) { FinishRun(*result, failure); });
}

void CTablesDlg::Compare(const std::string& source, RunResult& result) {
    static const Text reading = Literal("難易度表を読み込み中");
    // This runs off the window's thread, so it touches no control itself: what the user is to see
    // goes through ReportProgress, and the rest waits in `result` for FinishRun. Errors are not
    // caught here either; FinishRun receives them as `failure`.
    if (!ReportProgress(0, reading)) {
        result.stopped = true;
        return;
    }
    TableReadOptions read;
    // The warning's text is not needed: that one came at all marks the table as read from a kept
    // copy.
    read.warn = [&result](const std::string& /*warning*/) { result.used_kept_copy = true; };
    std::vector<DifficultyTable> tables;
    tables.push_back(ReadDifficultyTable(source, read));
    if (result.used_kept_copy) {
        // Stays empty when the table carries no time of fetching.
        result.fetched = tables.front().fetched.value_or(std::string());
    }
    const std::optional<ListResult> list = ListCollection();
    if (!list) {
        result.stopped = true;
        return;
    }
    const CollectionIndex collection(list->rows);
    std::vector<TableComparison> comparisons;
    comparisons.push_back(CompareTable(tables.front(), collection));
    // The report takes lists of tables and comparisons; each holds one element here, so index 0
    // below names the table just compared.
    const AgainstReport report{m_folder.text, m_folder.native, list->rows, tables, comparisons};
    result.view = std::make_unique<TableView>(MakeTableView(report, 0, collection));
}

std::optional<ListResult> CTablesDlg::ListCollection() {
    static const Text searching = Literal("検索中　：　");
    static const Text listing = Literal("解析中　　：　");
    if (!ReportProgress(0, searching + FormatInt(0))) {
        return std::nullopt;
    }
    ScanObserver scan;
    scan.progress = [this](std::int32_t found) {
        return ReportProgress(found, searching + FormatInt(found));
    };
    SearchResult search = RunSearch(m_folder, CollectionSearchOptions(), scan);
    // A stop may be asked for after the last progress report, when the outcome no longer shows it,
    // so the request itself is checked too.
    if (search.outcome == RunOutcome::kStopped || m_run.StopAsked()) {
        return std::nullopt;
    }
    const ListOptions options = CollectionListOptions(true);
    // Uses search.folder, so it must come before `search` is moved into RunList.
    ListInputs inputs = ReadListInputs(search.folder, options);
    ListObserver observer;
    observer.progress = [this](std::int32_t done, std::int32_t total) {
        return ReportProgress(done, listing + FormatInt(done) + " / " + FormatInt(total));
    };
    ListResult list = RunList(std::move(search), options, std::move(inputs), observer);
    if (list.outcome == RunOutcome::kStopped || m_run.StopAsked()) {
        return std::nullopt;
    }
    return list;
}

void CTablesDlg::FinishRun(RunResult& result, const std::exception_ptr& failure) {
    // Button, controls and cursor are restored first, whatever the outcome, so that a message box
    // opened below does not appear under a busy cursor.
    layer().SetControlText(res::IDC_COMPARE, Literal("比較"));
    EnableControls(true);
    layer().EndWaitCursor();
    // A stop asked for just before the end counts even when the view is finished: the result is
    // discarded and the earlier status returns.
    const bool complete = !result.stopped && !failure && !m_run.StopAsked() && result.view;
    if (complete) {
        // The grids let go of the comparison before first.
        layer().SetGridRows(res::IDC_ENTRIES, nullptr);
        layer().SetGridRows(res::IDC_LEVELS, nullptr);
        // The rows were built from the old view, which the assignment to m_view frees, so they
        // have to go before it.
        m_entryRows.reset();
        m_levelRows.reset();
        m_view = std::move(result.view);
        Text status = SummaryText(*m_view);
        if (result.used_kept_copy) {
            status += Literal("　※取得できなかったため、") + TextOf(result.fetched) +
                      Literal(" に取得した写しと比較");
        }
        layer().SetControlText(res::IDC_TABLESTATUS, status);
        // Set before ShowLevels, which selects this row. OnGridSelectionChange then finds the
        // level unchanged and does not build the entries a second time.
        m_level = 0;
        ShowLevels();
        KeepAddress(m_runAddress);
        layer().Beep();
    } else if (failure) {
        Text message;
        try {
            // What an exception_ptr holds can only be examined by throwing it again; the catch
            // gives FailureText the real type to tell a table's error from others.
            std::rethrow_exception(failure);
        } catch (const std::exception& thrown) {
            message = FailureText(thrown);
        }
        layer().SetControlText(res::IDC_TABLESTATUS, message);
        // The user who asked to close the dialog gets no box to dismiss first.
        if (!m_run.CloseAsked()) {
            layer().ShowStopMessage(message);
        }
    } else {
        layer().SetControlText(res::IDC_TABLESTATUS, m_statusBefore);
    }
    if (m_run.CloseAsked()) {
        // Carries out the close that OnCancel put off. It comes last, as nothing here may use the
        // dialog's controls after it.
        CDialog::OnCancel();
    }
}

bool CTablesDlg::ReportProgress(std::int32_t step, const Text& text) {
    if (m_runHookForTesting) {
        // Runs before Progress, so a test can ask for a stop at a chosen step and have this same
        // report answer it.
        m_runHookForTesting(step);
    }
    // False tells the work to end; Compare and ListCollection then return without a result.
    return m_run.Progress(text);
}

void CTablesDlg::EnableControls(bool enable) {
    for (const int id :
         {res::IDC_TABLEADDRESS, res::IDC_LEVELS, res::IDC_ENTRIES, res::IDC_MISSINGONLY}) {
        layer().EnableControl(id, enable);
    }
}

void CTablesDlg::ShowLevels() {
    m_levelRows = std::make_unique<LevelRows>(*m_view);
    layer().SetGridRows(res::IDC_LEVELS, m_levelRows.get());
    // A table without levels has no row to select, and the entries grid stays detached, as
    // FinishRun left it.
    if (!m_view->levels.empty()) {
        layer().SelectGridRow(res::IDC_LEVELS, m_level);
        ShowEntries();
    }
}

void CTablesDlg::ShowEntries() {
    // The check box can be clicked before any comparison has been made, when there is no view to
    // show.
    if (!m_view || m_level >= m_view->levels.size()) {
        return;
    }
    auto rows = std::make_unique<EntryRows>(m_view->levels[m_level],
                                            layer().IsChecked(res::IDC_MISSINGONLY));
    // The grid gets the new rows before the assignment below frees the old ones, so it never
    // points at freed rows.
    layer().SetGridRows(res::IDC_ENTRIES, rows.get());
    m_entryRows = std::move(rows);
}

void CTablesDlg::OnMissingOnly() {
    ShowEntries();
}

void CTablesDlg::OnGridSelectionChange(int id) {
    if (id != res::IDC_LEVELS || !m_view) {
        return;
    }
    const std::vector<std::size_t> selection = layer().GetGridSelection(id);
    // Choosing the level already shown is ignored, so its entries are not built again. The row is
    // also checked against the current view before it becomes m_level, which ShowEntries uses as
    // an index.
    if (selection.empty() || selection.front() >= m_view->levels.size() ||
        selection.front() == m_level) {
        return;
    }
    m_level = selection.front();
    ShowEntries();
}

void CTablesDlg::OnGridActivate(int id, std::size_t row) {
    if (id != res::IDC_ENTRIES || !m_entryRows || row >= m_entryRows->RowCount()) {
        return;
    }
    const EntryView& entry = m_entryRows->Entry(row);
    // An owned entry leads to its folder; a missing one leads to the addresses its table gives.
    if (entry.owned) {
        if (!layer().OpenFolder(entry.folder)) {
            layer().ShowStopMessage(Literal("フォルダを開けませんでした。"));
        }
        return;
    }
    bool any = false;
    for (const std::string& address : entry.addresses) {
        if (!IsOpenableAddress(address)) {
            continue;
        }
        any = true;
        if (!layer().OpenAddress(address)) {
            layer().ShowStopMessage(Literal("ブラウザを起動できませんでした。"));
            // Ends at the first failure, so several addresses do not bring up the same message one
            // after another.
            return;
        }
    }
    if (!any) {
        layer().ShowStopMessage(Literal("この譜面には開けるアドレスがありません。"));
    }
}

void CTablesDlg::OnGridCopy(int id) {
    const GridRows* rows = nullptr;
    std::size_t columns = 0;
    if (id == res::IDC_LEVELS && m_levelRows) {
        rows = m_levelRows.get();
        columns = LevelRows::Columns().size();
    } else if (id == res::IDC_ENTRIES && m_entryRows) {
        rows = m_entryRows.get();
        columns = EntryRows::Columns().size();
    }
    // Another control, or a grid that has no rows yet, leaves nothing to copy.
    if (rows == nullptr) {
        return;
    }
    const std::string text = CopiedRows(*rows, columns, layer().GetGridSelection(id));
    // An empty text would wipe what the clipboard holds, so it is not copied.
    if (!text.empty()) {
        layer().CopyToClipboard(text);
    }
}

}  // namespace korvel::ui
