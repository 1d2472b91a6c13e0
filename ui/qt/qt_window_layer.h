// The window layer on Qt 6 Widgets.
//
// Dialogs are built from the templates in res/. The choosers and the message
// box are Qt's own; tests can answer them instead of a user (the Answer...
// setters), receiving the dialog fully set up, so no test waits on a window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "background_threads.h"
#include "window_layer.h"

class QComboBox;
class QFileDialog;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace korvel::ui {

class GridView;
class QtDialog;

class QtWindowLayer : public WindowLayer {
public:
    // Answers a chooser: the chosen path, or nothing for a cancel.
    using FileDialogAnswer = std::function<std::optional<QString>(QFileDialog&)>;
    // Sees a message box instead of the user, who would close it.
    using MessageBoxAnswer = std::function<void(QMessageBox&)>;

    QtWindowLayer();
    ~QtWindowLayer() override;
    QtWindowLayer(const QtWindowLayer&) = delete;
    QtWindowLayer& operator=(const QtWindowLayer&) = delete;

    // Builds dialog `template_id` as the innermost dialog, runs OnInitDialog
    // and returns it, not yet shown; RunModal is this and the modal loop. The
    // dialog stays the innermost one until it is destroyed.
    std::unique_ptr<QtDialog> Open(int template_id, DialogEvents& events);

    void AnswerFileDialogsWith(FileDialogAnswer answer) { m_fileDialogAnswer = std::move(answer); }
    // Shows the dialogs opened from now on in font family `family` instead of
    // the one the templates name.
    void UseFontFamily(const QString& family) { m_fontFamily = family; }
    void AnswerMessageBoxesWith(MessageBoxAnswer answer) { m_messageBoxAnswer = std::move(answer); }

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
    QtDialog* Innermost() const;
    QWidget* Control(int id) const;
    GridView* Grid(int id) const;
    QComboBox* Combo(int id) const;
    // The line of text of an edit box or an editable combo box `id`.
    QLineEdit* Edit(int id) const;
    std::optional<QString> Ask(QFileDialog& dialog);

    std::vector<QtDialog*> m_dialogs;  // open dialogs, the innermost last
    FileDialogAnswer m_fileDialogAnswer;
    MessageBoxAnswer m_messageBoxAnswer;
    QString m_fontFamily;
    std::unique_ptr<SettingsStore> m_settings;  // made at its first use
    // Receives what other threads post; tasks still queued when the layer
    // goes are dropped with it.
    QObject m_uiThread;
    BackgroundThreads m_background{
        [this](std::function<void()> task) { PostToUiThread(std::move(task)); }};
};

}  // namespace korvel::ui
