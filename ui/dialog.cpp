/*
 * Turns the window layer's events into handlers a dialog can override, and moves data between
 * controls and members. OnInitDialog fills the controls, OnOK reads them back before ending, and
 * OnCancel ends without reading them.
 */
#include "dialog.h"

#include "fs/failure_message.h"
#include "resource.h"

namespace korvel::ui {

void DDX_Control(CDataExchange& dx, int id, CControl& control) {
    // Binds in either direction of the exchange, so binding again is harmless.
    control.Attach(dx.layer, id);
}

void DDX_Text(CDataExchange& dx, int id, Text& value) {
    if (dx.save_and_validate) {
        value = dx.layer.GetControlText(id);
    } else {
        dx.layer.SetControlText(id, value);
    }
}

CDialog::CDialog(int template_id, WindowLayer& layer) : m_templateId(template_id), m_layer(layer) {}

int CDialog::DoModal() {
    return m_layer.RunModal(m_templateId, *this);
}

void CDialog::UpdateData(bool save_and_validate) {
    CDataExchange dx{m_layer, save_and_validate};
    DoDataExchange(dx);
}

bool CDialog::OnInitDialog() {
    // This first exchange also binds the control wrappers, so an override calls the base before
    // using them.
    UpdateData(false);
    return true;
}

void CDialog::OnCommand(int id) {
    try {
        DispatchCommand(id);
    } catch (const std::exception& failure) {
        // A FileError, or memory running out: the user is told and the
        // dialog carries on.
        m_layer.ShowStopMessage(FailureMessage(failure));
    }
}

void CDialog::OnSysCommand(unsigned /*id*/) {}

bool CDialog::PreTranslateMessage(const KeyMessage& /*message*/) {
    return false;
}

void CDialog::DoDataExchange(CDataExchange& /*dx*/) {}

void CDialog::DispatchCommand(int id) {
    // Other ids are ignored here; a derived dialog handles its own and passes on the rest.
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::OnOK() {
    UpdateData(true);
    m_layer.EndDialog(IDOK);
}

void CDialog::OnCancel() {
    m_layer.EndDialog(IDCANCEL);
}

}  // namespace korvel::ui
