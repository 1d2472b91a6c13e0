// QtDialog: one dialog built from its template, passing its messages to the
// dialog code's DialogEvents.
//
// Controls stand where the template puts them, in the template's font; no push
// button becomes the default unless the template says so. Every key-down the
// window system delivers to the dialog's window goes to PreTranslateMessage
// first, once, before the control with the focus sees it. Clicks become
// OnCommand(id); the close box, Esc and Enter on a default button become the
// commands IDCANCEL and IDOK, which the dialog code ends with EndDialog. The
// system-menu entries of the dialog code form the dialog's context menu (right
// click, the Menu key), and Alt with an entry's mnemonic chooses it.
//
// What the user types into an edit box or an editable combo box, and each
// choice made in a combo box's list, becomes OnControlChange(id); the grids
// hand on their header clicks, activated rows, selection changes and copies.
// A resizable dialog can be resized and maximized but not made smaller than
// its template; its controls then follow as their `follow` flags say.
#pragma once

#include <QDialog>
#include <QMenu>
#include <QRect>
#include <QSize>
#include <map>
#include <vector>

#include "dialog_font.h"
#include "dialog_templates.h"
#include "window_layer.h"

namespace korvel::ui {

class QtDialog : public QDialog {
    Q_OBJECT

public:
    // `font_family`, when not empty, is the family of the dialog's font in
    // place of the one the template names.
    QtDialog(const res::DialogTemplate& dialog_template, DialogEvents& events, QWidget* parent,
             const QString& font_family = QString());
    ~QtDialog() override;

    // Control `id`; nullptr for an id the template does not have.
    QWidget* Control(int id) const;
    // The dialog units its controls are placed in.
    const DialogUnits& Units() const { return m_units; }

    void AppendSystemMenuSeparator();
    void AppendSystemMenuItem(unsigned command, const QString& text);
    void EnableSystemMenuItem(unsigned command, bool enabled);
    // The context menu that stands in for the system menu.
    QMenu& SystemMenu() { return m_systemMenu; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* AddControl(const res::ControlTemplate& control);
    QWidget* AddComboBox(const res::ControlTemplate& control);
    QWidget* AddGrid(const res::ControlTemplate& control);
    void PlaceControls(const res::DialogTemplate& dialog_template);
    void NameEditBoxesByTheirGroups(const res::DialogTemplate& dialog_template);
    void NameControlsByTheirLabels(const res::DialogTemplate& dialog_template);
    void ShowSystemMenu(const QPoint& global_position);

    const res::DialogTemplate& m_template;
    DialogEvents& m_events;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_widgets;  // every control, in template order
    DialogUnits m_units{1, 1};
    std::vector<QRect> m_placed;  // where each control stands at the template's size
    QSize m_templateSize;
    QMenu m_systemMenu;
    std::map<unsigned, QAction*> m_systemMenuItems;
};

}  // namespace korvel::ui
