#include "win32_dialog_template.h"

#include <commctrl.h>

#include <string>

#include "win32_text.h"

namespace korvel::ui {

namespace {

// The predefined window classes, by their ordinals.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kComboBoxClass = 0x0085;

// Appends WORDs and DWORDs in the template's little-endian layout.
class Writer {
public:
    void Word(WORD value) { m_bytes.push_back(value); }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void Short(int value) { Word(static_cast<WORD>(static_cast<short>(value))); }
    // A window class or a resource by its ordinal.
    void Ordinal(WORD ordinal) {
        Word(0xFFFF);
        Word(ordinal);
    }
    void String(const std::wstring& text) {
        for (const wchar_t c : text) {
            Word(static_cast<WORD>(c));
        }
        Word(0);
    }
    // Each control starts at a DWORD boundary.
    void AlignToDword() {
        if (m_bytes.size() % 2 != 0) {
            Word(0);
        }
    }
    std::vector<DWORD> Take() {
        AlignToDword();
        std::vector<DWORD> dwords(m_bytes.size() / 2);
        for (std::size_t i = 0; i < dwords.size(); ++i) {
            dwords[i] = static_cast<DWORD>(m_bytes[2 * i]) | static_cast<DWORD>(m_bytes[2 * i + 1])
                                                                 << 16;
        }
        return dwords;
    }

private:
    std::vector<WORD> m_bytes;  // in WORDs
};

WORD ClassOf(res::ControlKind kind) {
    switch (kind) {
        case res::ControlKind::kEdit:
            return kEditClass;
        case res::ControlKind::kIcon:
        case res::ControlKind::kLabel:
            return kStaticClass;
        case res::ControlKind::kDropList:
        case res::ControlKind::kEditCombo:
            return kComboBoxClass;
        default:
            return kButtonClass;
    }
}

// The window style of a control of kind `kind`.
DWORD ControlStyle(res::ControlKind kind) {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case res::ControlKind::kPushButton:
            return kChild | WS_TABSTOP | BS_PUSHBUTTON;
        case res::ControlKind::kDefPushButton:
            return kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
        case res::ControlKind::kAutoCheckBox:
            return kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
        case res::ControlKind::kEdit:
            return kChild | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
        case res::ControlKind::kGroupBox:
            return kChild | BS_GROUPBOX;
        case res::ControlKind::kIcon:
            return kChild | SS_ICON;
        // A combo box's height in the template is that of its open list.
        case res::ControlKind::kDropList:
            return kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        case res::ControlKind::kEditCombo:
            return kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
        // Owner data: the list view keeps no rows, it asks for the cells in
        // view (LVN_GETDISPINFOW), so 100,000 rows cost it nothing each.
        case res::ControlKind::kGrid:
            return kChild | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS;
        case res::ControlKind::kLabel:
            return kChild | WS_GROUP | SS_LEFT | SS_NOPREFIX;
    }
    return kChild;
}

}  // namespace

std::vector<DWORD> BuildDialogTemplate(const res::DialogTemplate& dialog_template) {
    Writer out;
    DWORD style = DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_VISIBLE;
    // A frame to drag; the layer keeps the template size as the least.
    style |= dialog_template.resizable ? WS_THICKFRAME | WS_MAXIMIZEBOX : DS_MODALFRAME;
    if (dialog_template.system_menu) {
        style |= WS_SYSMENU;
    }
    if (dialog_template.minimize_box) {
        style |= WS_MINIMIZEBOX;
    }
    // The main dialog is the program's window, with its own task-bar button.
    const DWORD ex_style = dialog_template.in_taskbar ? WS_EX_APPWINDOW : 0;

    out.Word(1);       // dlgVer
    out.Word(0xFFFF);  // signature: DLGTEMPLATEEX
    out.Dword(0);      // helpID
    out.Dword(ex_style);
    out.Dword(style);
    out.Word(static_cast<WORD>(dialog_template.controls.size()));
    out.Short(0);  // x, y: centred by DS_CENTER
    out.Short(0);
    out.Short(dialog_template.width);
    out.Short(dialog_template.height);
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.String(WideFromUtf8(dialog_template.caption));
    out.Word(static_cast<WORD>(dialog_template.point_size));
    out.Word(FW_NORMAL);
    out.Word(static_cast<WORD>(SHIFTJIS_CHARSET << 8));  // italic 0, then the character set
    out.String(WideFromUtf8(dialog_template.font_face));

    for (const res::ControlTemplate& control : dialog_template.controls) {
        out.AlignToDword();
        out.Dword(0);  // helpID
        const bool sunken =
            control.kind == res::ControlKind::kEdit || control.kind == res::ControlKind::kGrid;
        out.Dword(sunken ? WS_EX_CLIENTEDGE : 0);
        out.Dword(ControlStyle(control.kind));
        out.Short(control.rect.x);
        out.Short(control.rect.y);
        out.Short(control.rect.width);
        out.Short(control.rect.height);
        out.Dword(static_cast<DWORD>(control.id));  // IDC_STATIC (-1) as 0xFFFFFFFF
        if (control.kind == res::ControlKind::kGrid) {
            out.String(WC_LISTVIEWW);  // a common control: by its name, as it has no ordinal
        } else {
            out.Ordinal(ClassOf(control.kind));
        }
        if (control.kind == res::ControlKind::kIcon) {
            out.Ordinal(static_cast<WORD>(control.image));  // the icon resource by its id
        } else {
            out.String(WideFromUtf8(control.text));
        }
        out.Word(0);  // no creation data
    }
    return out.Take();
}

}  // namespace korvel::ui
