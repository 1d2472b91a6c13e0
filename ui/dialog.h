// CDialog: a dialog driven by the window layer, in the framework's shape:
// data exchange between controls and members, a command dispatch that reports
// file errors, and the standard OK / Cancel ends.
#pragma once

#include "controls.h"
#include "window_layer.h"

namespace korvel::ui {

// One exchange between a dialog's controls and its members.
struct CDataExchange {
    WindowLayer& layer;
    bool save_and_validate;  // true: controls -> members; false: members -> controls
};

// Binds `control` to control `id` of the dialog.
void DDX_Control(CDataExchange& dx, int id, CControl& control);
// Exchanges the text of control `id` with `value`.
void DDX_Text(CDataExchange& dx, int id, Text& value);

class CDialog : public DialogEvents {
public:
    CDialog(int template_id, WindowLayer& layer);

    // Shows the dialog modally; how it ended (IDOK, IDCANCEL).
    int DoModal();

    // Runs DoDataExchange in the given direction. Nothing is validated: every
    // control's text is a value its member takes.
    void UpdateData(bool save_and_validate);

    // Binds the controls and fills them from the members.
    bool OnInitDialog() override;
    // Runs the command's handler to completion. A FileError that ends it is
    // shown in the stop box, and the dialog carries on: that is how every
    // command reports a failed file operation.
    void OnCommand(int id) final;
    void OnSysCommand(unsigned id) override;
    bool PreTranslateMessage(const KeyMessage& message) override;

protected:
    virtual void DoDataExchange(CDataExchange& dx);
    // The dialog's command map; ids it does not handle go to the base.
    virtual void DispatchCommand(int id);
    virtual void OnOK();
    virtual void OnCancel();

    WindowLayer& layer() const { return m_layer; }

private:
    int m_templateId;
    WindowLayer& m_layer;
};

}  // namespace korvel::ui
