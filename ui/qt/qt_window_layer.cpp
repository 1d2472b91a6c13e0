/*
 * Carries out the window layer's calls on Qt widgets. A control id is looked up in the innermost
 * dialog, the last entry of m_dialogs, and the widget found is cast to the kind the call needs;
 * when there is no such widget, the call does nothing or returns a neutral value. Open adds a
 * dialog to that list and its destruction takes it out, so the dialog beneath gets the calls
 * again. Texts cross through ToQString and FromQString, paths through QFile's name encoding. The
 * choosers and the message box go to an installed answer function first, and to the user only
 * without one.
 */
#include "qt_window_layer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "dialog_templates.h"
#include "file_filter.h"
#include "grid_view.h"
#include "program_icon.h"
#include "qt_dialog.h"
#include "qt_settings_store.h"
#include "qt_text.h"
#include "web_address.h"

namespace korvel::ui {

namespace {

// The save chooser starts on the desktop, or where the program was started
// when there is none; the working folder itself is never changed.
QString SaveStartFolder() {
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // writableLocation may name a folder that does not exist, so a non-empty answer is not enough.
    if (!desktop.isEmpty() && QDir(desktop).exists()) {
        return desktop;
    }
    return QDir::currentPath();
}

}  // namespace

QtWindowLayer::QtWindowLayer() = default;

QtWindowLayer::~QtWindowLayer() {
    // Work still running may post to the UI thread: let it end first.
    m_background.JoinAll();
}

std::unique_ptr<QtDialog> QtWindowLayer::Open(int template_id, DialogEvents& events) {
    // An unknown template id ends here, before anything is added to the list or any event runs.
    const res::DialogTemplate* dialog_template = res::FindDialogTemplate(template_id);
    if (dialog_template == nullptr) {
        return nullptr;
    }
    // Innermost() is read before the new dialog joins the list, so it gives the dialog that was
    // open until now, or null for the first one.
    auto dialog = std::make_unique<QtDialog>(*dialog_template, events, Innermost(), m_fontFamily);
    QtDialog* raw = dialog.get();
    // Must come before OnInitDialog: the handler's control calls go to the innermost dialog and
    // have to reach this one.
    m_dialogs.push_back(raw);
    // The caller owns the dialog, so the list holds a plain pointer and drops it when the dialog
    // is destroyed. It is removed by value, not popped off the end, so dialogs may go in any
    // order. The lambda uses `this`: the layer has to outlive the dialogs it opened.
    QObject::connect(raw, &QObject::destroyed, [this, raw] {
        m_dialogs.erase(std::remove(m_dialogs.begin(), m_dialogs.end(), raw), m_dialogs.end());
    });
    events.OnInitDialog();
    return dialog;
}

int QtWindowLayer::RunModal(int template_id, DialogEvents& events) {
    // The dialog lives until this function returns; only then does the one beneath it become the
    // innermost again. The result is what EndDialog passed to done(), or -1 for an unknown
    // template.
    const std::unique_ptr<QtDialog> dialog = Open(template_id, events);
    if (!dialog) {
        return -1;
    }
    return dialog->exec();
}

void QtWindowLayer::EndDialog(int result) {
    if (QtDialog* dialog = Innermost()) {
        // done() ends the exec() loop in RunModal but does not destroy the dialog, so its controls
        // can still be read after this call.
        dialog->done(result);
    }
}

QtDialog* QtWindowLayer::Innermost() const {
    return m_dialogs.empty() ? nullptr : m_dialogs.back();
}

QWidget* QtWindowLayer::Control(int id) const {
    const QtDialog* dialog = Innermost();
    return dialog != nullptr ? dialog->Control(id) : nullptr;
}

GridView* QtWindowLayer::Grid(int id) const {
    return qobject_cast<GridView*>(Control(id));
}

QComboBox* QtWindowLayer::Combo(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}

QLineEdit* QtWindowLayer::Edit(int id) const {
    QWidget* control = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit;
    }
    // An editable combo box answers with its inner line of text; one with a fixed list has none,
    // and lineEdit() is null.
    const QComboBox* combo = qobject_cast<QComboBox*>(control);
    return combo != nullptr ? combo->lineEdit() : nullptr;
}

Text QtWindowLayer::GetControlText(int id) const {
    const QWidget* control = Control(id);
    // Asked first, so that an editable combo box gives the text typed; the combo branch below then
    // serves fixed lists.
    if (const QLineEdit* edit = Edit(id)) {
        return FromQString(edit->text());
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        return FromQString(combo->currentText());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return FromQString(button->text());
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return FromQString(label->text());
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return FromQString(group->title());
    }
    // A control of any other kind, or no control at all, reads as an empty text.
    return Text();
}

void QtWindowLayer::SetControlText(int id, const Text& text) {
    QWidget* control = Control(id);
    const QString shown = ToQString(text);
    // Takes in editable combo boxes too: their line gets the text even when no item matches it.
    if (QLineEdit* edit = Edit(id)) {
        edit->setText(shown);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A fixed list can only show one of its items: findText gives -1 for a text it does not
        // hold, which leaves nothing chosen.
        combo->setCurrentIndex(combo->findText(shown));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(shown);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(shown);
    }
}

fs::NativeString QtWindowLayer::GetControlPath(int id) const {
    const QLineEdit* edit = Edit(id);
    // Goes around FromQString: the characters are encoded for the file system directly, so one
    // without a CP932 form does not turn into a "&#N;" reference inside a path.
    return edit == nullptr ? fs::NativeString() : QFile::encodeName(edit->text()).toStdString();
}

void QtWindowLayer::SetControlPath(int id, const fs::NativeString& path) {
    if (QLineEdit* edit = Edit(id)) {
        edit->setText(QFile::decodeName(QByteArray::fromStdString(path)));
    }
}

bool QtWindowLayer::IsChecked(int id) const {
    // QAbstractButton covers check boxes and radio buttons alike.
    const auto* box = qobject_cast<const QAbstractButton*>(Control(id));
    return box != nullptr && box->isChecked();
}

void QtWindowLayer::SetChecked(int id, bool checked) {
    if (auto* box = qobject_cast<QAbstractButton*>(Control(id))) {
        box->setChecked(checked);
    }
}

void QtWindowLayer::EnableControl(int id, bool enabled) {
    if (QWidget* control = Control(id)) {
        control->setEnabled(enabled);
    }
}

bool QtWindowLayer::HasSystemMenu() const {
    const QtDialog* dialog = Innermost();
    return dialog != nullptr && dialog->windowFlags().testFlag(Qt::WindowSystemMenuHint);
}

void QtWindowLayer::AppendSystemMenuSeparator() {
    if (QtDialog* dialog = Innermost()) {
        dialog->AppendSystemMenuSeparator();
    }
}

void QtWindowLayer::AppendSystemMenuItem(unsigned command, const Text& text) {
    if (QtDialog* dialog = Innermost()) {
        dialog->AppendSystemMenuItem(command, ToQString(text));
    }
}

void QtWindowLayer::EnableSystemMenuItem(unsigned command, bool enabled) {
    if (QtDialog* dialog = Innermost()) {
        dialog->EnableSystemMenuItem(command, enabled);
    }
}

Icon QtWindowLayer::LoadIconResource(int resource_id) {
    // Only wraps the id; ProgramIcon turns it into a picture when SetIcon runs.
    return Icon{resource_id};
}

void QtWindowLayer::SetIcon(Icon icon, bool /*big*/) {
    // Qt picks the size for the caption and the task switcher from one icon.
    if (QtDialog* dialog = Innermost()) {
        dialog->setWindowIcon(ProgramIcon(icon.resource_id));
    }
}

void QtWindowLayer::Beep() {
    QApplication::beep();
}

void QtWindowLayer::BeginWaitCursor() {
    // The long commands work off the window's thread, so the window still
    // takes clicks: the cursor says busy, not blocked.
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

void QtWindowLayer::EndWaitCursor() {
    // Qt keeps override cursors on a stack, so each BeginWaitCursor needs exactly one call of
    // this, or the busy cursor stays.
    QApplication::restoreOverrideCursor();
}

std::optional<QString> QtWindowLayer::Ask(QFileDialog& dialog) {
    // The answer stands in for exec() and is returned as it is. It may be an empty path, which is
    // why the callers check for that as well as for nothing.
    if (m_fileDialogAnswer) {
        return m_fileDialogAnswer(dialog);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<fs::NativeString> QtWindowLayer::ChooseFolder(const Text& title) {
    QFileDialog dialog(Innermost(), ToQString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const std::optional<QString> folder = Ask(dialog);
    if (!folder || folder->isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(*folder).toStdString();
}

std::optional<SaveChoice> QtWindowLayer::ChooseSavePath(const SaveChooserSettings& settings) {
    QFileDialog dialog(Innermost(), QStringLiteral("名前を付けて保存"));
    // Qt's own chooser honours the default suffix and the filter texts on
    // every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is the setting turned round, because Qt asks before overwriting unless told not
    // to.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.overwrite_prompt);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = NameFilters(settings.filters);
    dialog.setNameFilters(filters);
    // The suffix follows the file type chosen, as Windows' chooser does, so
    // that a name typed under "CSV" ends in ".csv".
    const auto use_suffix_of = [&](const QString& filter) {
        dialog.setDefaultSuffix(ToQString(DefaultSuffix(
            settings.filters, FilterIndex(settings.filters, filter), settings.default_suffix)));
    };
    // filterSelected reports the user's choices, so the suffix for the filter shown at the start
    // is set by hand, as it is again after selectNameFilter below. value(0) gives an empty string
    // when there are no filters.
    use_suffix_of(filters.value(0));
    // The lambda holds references to `dialog` and `settings`. Both outlast the connection, which
    // ends with the dialog when this function returns.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, use_suffix_of);
    const QString start_folder = QFile::decodeName(QByteArray(
        settings.start_folder.data(), static_cast<qsizetype>(settings.start_folder.size())));
    // A start folder that is empty or no longer exists falls back to the desktop or the current
    // folder.
    dialog.setDirectory(!start_folder.isEmpty() && QDir(start_folder).exists() ? start_folder
                                                                               : SaveStartFolder());
    // An index past the end keeps the first filter: with three filters, 2 selects the last and 3
    // changes nothing.
    if (settings.first_filter < static_cast<std::size_t>(filters.size())) {
        const QString first = filters.value(static_cast<qsizetype>(settings.first_filter));
        dialog.selectNameFilter(first);
        use_suffix_of(first);
    }
    dialog.selectFile(ToQString(settings.default_name));
    const std::optional<QString> path = Ask(dialog);
    if (!path || path->isEmpty()) {
        return std::nullopt;
    }
    SaveChoice choice;
    choice.path = QFile::encodeName(*path).toStdString();
    // Ask returns the path alone, so the file type is read back from the dialog, where the user
    // may have changed it.
    choice.filter = FilterIndex(settings.filters, dialog.selectedNameFilter());
    return choice;
}

void QtWindowLayer::SetGridColumns(int id, const std::vector<GridColumn>& columns) {
    // Not checked for null below: Grid(id) searches this same innermost dialog, so a grid found
    // proves there is one.
    const QtDialog* dialog = Innermost();
    GridView* grid = Grid(id);
    if (grid == nullptr) {
        return;
    }
    std::vector<GridModel::Column> shown;
    std::vector<int> widths;
    for (const GridColumn& column : columns) {
        shown.push_back({ToQString(column.title), column.numeric});
        // Column widths come in the dialog's own units and become pixels by the scale of the
        // dialog that holds the grid.
        widths.push_back(dialog->Units().ToPixelsX(column.width));
    }
    grid->SetColumns(std::move(shown), widths);
}

void QtWindowLayer::SetGridRows(int id, const GridRows* rows) {
    if (GridView* grid = Grid(id)) {
        // Null is passed on too: CTablesDlg uses it to detach a grid from rows it is about to
        // free.
        grid->SetRows(rows);
    }
}

void QtWindowLayer::SetGridSortMark(int id, int column, bool ascending) {
    if (GridView* grid = Grid(id)) {
        grid->SetSortMark(column, ascending);
    }
}

std::vector<std::size_t> QtWindowLayer::GetGridSelection(int id) const {
    const GridView* grid = Grid(id);
    return grid != nullptr ? grid->SelectedRows() : std::vector<std::size_t>();
}

void QtWindowLayer::SelectGridRow(int id, std::size_t row) {
    if (GridView* grid = Grid(id)) {
        grid->SelectOnly(row);
    }
}

void QtWindowLayer::SetComboItems(int id, const std::vector<Text>& items) {
    QComboBox* combo = Combo(id);
    if (combo == nullptr) {
        return;
    }
    // The text of an editable box stays as it was, and no item is chosen:
    // Qt would choose the first one added.
    const QString text = combo->currentText();
    // The items are converted before the box is cleared, so it is emptied and refilled in one go.
    QStringList shown;
    for (const Text& item : items) {
        shown.push_back(ToQString(item));
    }
    combo->clear();
    combo->addItems(shown);
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) {
        // Has to come last, because the steps above change the line of text as well.
        combo->setEditText(text);
    }
}

int QtWindowLayer::GetComboSelection(int id) const {
    const QComboBox* combo = Combo(id);
    if (combo == nullptr) {
        return -1;
    }
    // Qt keeps an editable box's item chosen while its text is typed over;
    // the text typed is no item then.
    const int index = combo->currentIndex();
    // With "A" chosen at index 0 and "Ab" typed over it, itemText(0) is "A" and currentText is
    // "Ab", so the answer is -1. A fixed list skips this test.
    if (combo->isEditable() && index >= 0 && combo->itemText(index) != combo->currentText()) {
        return -1;
    }
    return index;
}

void QtWindowLayer::SetComboSelection(int id, int index) {
    if (QComboBox* combo = Combo(id)) {
        // Anything outside the list clears the choice: with three items, 2 chooses the last, while
        // 3 and -1 choose none.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

void QtWindowLayer::CopyToClipboard(const std::string& text) {
    // The text is UTF-8 here, not an engine text as in SetControlText, so it must not pass through
    // ToQString.
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool QtWindowLayer::OpenFolder(const fs::NativeString& folder) {
    // An empty path names no folder and would make an empty URL.
    if (folder.empty()) {
        return false;
    }
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder))));
}

bool QtWindowLayer::OpenAddress(const std::string& address) {
    // Another scheme would reach whatever handles it on this system, which
    // may run programs: only web addresses go out, whoever checked before.
    const std::optional<QUrl> url = WebAddress(address);
    // False stands for both a refused address and an opener that did not take it; the caller
    // cannot tell them apart.
    return url.has_value() && QDesktopServices::openUrl(*url);
}

SettingsStore& QtWindowLayer::Settings() {
    // Made once and kept, so the reference returned stays good for as long as the layer lives.
    if (!m_settings) {
        m_settings = std::make_unique<QtSettingsStore>();
    }
    return *m_settings;
}

void QtWindowLayer::ShowStopMessage(const Text& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("KORVEL"), ToQString(text),
                    QMessageBox::Ok, Innermost());
    // The message names files and tables: characters, never markup.
    box.setTextFormat(Qt::PlainText);
    // The answer sees the finished box and replaces exec(), which would wait for a user.
    if (m_messageBoxAnswer) {
        m_messageBoxAnswer(box);
        return;
    }
    box.exec();
}

}  // namespace korvel::ui

namespace korvel::ui {

void QtWindowLayer::RunInBackground(std::function<void()> work, std::function<void()> finished) {
    // m_background was given PostToUiThread when it was made, as its way back to the window's
    // thread.
    m_background.Run(std::move(work), std::move(finished));
}

void QtWindowLayer::PostToUiThread(std::function<void()> task) {
    // Queued even when called on the UI thread itself: the task runs when the event loop next gets
    // to it, never inside this call. The receiver decides the thread, so the layer has to be
    // created on the UI thread.
    QMetaObject::invokeMethod(&m_uiThread, std::move(task), Qt::QueuedConnection);
}

}  // namespace korvel::ui
