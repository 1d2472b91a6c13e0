#include "dialog.h"

#include "fs/failure_message.h"
#include "resource.h"

namespace korvel::ui {

void DDX_Control(CDataExchange& dx, int id, CControl& control) {
    control.Attach(dx.layer, id);
}

void DDX_Text(CDataExchange& dx, int id, Text& value) {
    if (dx.save_and_validate) {
        value = dx.layer.GetControlText(id);
    } else {
        dx.layer.SetControlText(id, value);
    }
}

CDialog::CDialog(int template_id, WindowLayer& layer) : template_id_(template_id), layer_(layer) {}

int CDialog::DoModal() {
    return layer_.RunModal(template_id_, *this);
}

bool CDialog::UpdateData(bool save_and_validate) {
    CDataExchange dx{layer_, save_and_validate};
    DoDataExchange(dx);
    return true;
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnCommand(int id) {
    try {
        DispatchCommand(id);
    } catch (const std::exception& failure) {
        // A FileError, or memory running out: the user is told and the
        // dialog carries on.
        layer_.ShowStopMessage(FailureMessage(failure));
    }
}

void CDialog::OnSysCommand(unsigned /*id*/) {}

bool CDialog::PreTranslateMessage(const KeyMessage& /*message*/) {
    return false;
}

void CDialog::DoDataExchange(CDataExchange& /*dx*/) {}

void CDialog::DispatchCommand(int id) {
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::OnOK() {
    UpdateData(true);
    layer_.EndDialog(IDOK);
}

void CDialog::OnCancel() {
    layer_.EndDialog(IDCANCEL);
}

}  // namespace korvel::ui
