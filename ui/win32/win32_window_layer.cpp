/*
 * Runs the dialogs as a stack of native windows and turns their messages into calls on each
 * dialog's DialogEvents. Open pushes an entry and creates its window, RunModal dispatches messages
 * until EndDialog marks that entry, and WM_NCDESTROY takes the entry out. The control and grid
 * methods act on the innermost dialog, so callers pass control ids and no window. m_programSetting
 * counts the program's own changes under way, which keeps their notifications from being told as
 * the user's. Other threads hand work over through PostToUiThread, whose queue a hidden window
 * empties on the UI thread.
 */
#include "win32_window_layer.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "clipboard.h"
#include "dialog_resizer.h"
#include "dialog_templates.h"
#include "fs/file_system.h"
#include "resource.h"
#include "shell_open.h"
#include "win32_dialog_template.h"
#include "win32_text.h"

namespace korvel::ui {

namespace {

// Tells the task window that tasks wait in the queue.
constexpr UINT kRunPostedTasks = WM_APP + 1;
// Tells a dialog that the user changed the selection of grid WPARAM.
constexpr UINT kGridSelectionChanged = WM_APP + 2;
constexpr wchar_t kTaskWindowClass[] = L"KorvelPostedTasks";

// A dialog's PreTranslateMessage can tell only Enter and Esc apart; other keys all arrive as
// kOther.
VirtualKey KeyOf(WPARAM key) {
    switch (key) {
        case VK_RETURN:
            return VirtualKey::kReturn;
        case VK_ESCAPE:
            return VirtualKey::kEscape;
        default:
            return VirtualKey::kOther;
    }
}

// Marks the layer's changes to controls as the program's while it lives.
class ProgramSetting {
public:
    // A count rather than a flag, so that scopes can nest: an inner one going from 2 to 1 leaves
    // the outer one in force. Controls send their notifications during the call that changes them,
    // so the scope must span that call.
    explicit ProgramSetting(int& depth) : m_depth(depth) { ++m_depth; }
    ~ProgramSetting() { --m_depth; }
    ProgramSetting(const ProgramSetting&) = delete;
    ProgramSetting& operator=(const ProgramSetting&) = delete;

private:
    int& m_depth;
};

// The sign bit of the result says that the key is down. GetKeyState tells the state as of the
// message being handled, so Ctrl let go a moment later still counts.
bool ControlKeyDown() {
    return ::GetKeyState(VK_CONTROL) < 0;
}

// Frees a COM interface when it goes.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (m_pointer != nullptr) {
            m_pointer->Release();
        }
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return m_pointer; }
    // For calls that hand back an interface through a pointer. Use it on an empty ComPtr: the call
    // overwrites what is held without releasing it.
    Interface** Out() { return &m_pointer; }
    Interface* get() const { return m_pointer; }

private:
    Interface* m_pointer = nullptr;
};

// The user's desktop folder, where the save chooser starts; empty when
// there is none.
std::wstring DesktopFolder() {
    wchar_t* path = nullptr;
    std::wstring desktop;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) {
        desktop = path;
    }
    ::CoTaskMemFree(path);
    // The shell can name a folder that is not there at the moment, such as one redirected to a
    // drive that is offline. It counts as none.
    if (!desktop.empty() && ::GetFileAttributesW(desktop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        desktop.clear();
    }
    return desktop;
}

}  // namespace

// One open dialog. m_dialogs owns it, and its window finds it through DWLP_USER. It is allocated
// on its own, so its address holds while m_dialogs grows under a nested dialog.
struct Win32WindowLayer::Dialog {
    Win32WindowLayer* layer = nullptr;
    DialogEvents* events = nullptr;
    // Null until WM_INITDIALOG arrives.
    HWND window = nullptr;
    // Set by EndDialog. The window lives on until RunModal sees this and destroys it.
    bool ended = false;
    int result = 0;
    const res::DialogTemplate* dialog_template = nullptr;
    // Filled once, at WM_INITDIALOG. Grid hands out pointers into it, which hold until the dialog
    // goes.
    std::map<int, ListViewGrid> grids;
    std::optional<DialogResizer> resizer;  // for a resizable template
    std::set<int> selection_changes;       // grids whose OnGridSelectionChange waits in the queue

    // The template of control `id`; nullptr for none (IDOK of Enter, say).
    const res::ControlTemplate* ControlOf(int id) const {
        // Ids may repeat, as IDC_STATIC does for labels; the first match in template order is
        // taken.
        for (const res::ControlTemplate& control : dialog_template->controls) {
            if (control.id == id) {
                return &control;
            }
        }
        return nullptr;
    }
};

// Must run on the thread that is to be the UI thread: a window's messages go to the thread that
// created it, and so the posted tasks run there.
Win32WindowLayer::Win32WindowLayer(HINSTANCE instance) : m_instance(instance) {
    WNDCLASSW task_class{};
    task_class.lpfnWndProc = TaskWindowProc;
    task_class.hInstance = m_instance;
    task_class.lpszClassName = kTaskWindowClass;
    ::RegisterClassW(&task_class);  // fails harmlessly when a second layer registers it again
    // The list view and the common controls in their version 6 look.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // A message-only window: never visible, yet it takes posted messages, also while no dialog is
    // open.
    m_taskWindow = ::CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     m_instance, nullptr);
    ::SetWindowLongPtrW(m_taskWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32WindowLayer::~Win32WindowLayer() {
    // Work still running may post to the UI thread: let it end first.
    m_background.JoinAll();
    ::DestroyWindow(m_taskWindow);
}

// ---- Dialogs ---------------------------------------------------------------

HWND Win32WindowLayer::Open(int template_id, DialogEvents& events) {
    const res::DialogTemplate* dialog_template = res::FindDialogTemplate(template_id);
    if (dialog_template == nullptr) {
        return nullptr;
    }
    // Needed for the creation call only. The template and `events`, in contrast, are kept by
    // pointer and must outlive the dialog.
    const std::vector<DWORD> memory = BuildDialogTemplate(*dialog_template);
    auto dialog = std::make_unique<Dialog>();
    dialog->layer = this;
    dialog->events = &events;
    dialog->dialog_template = dialog_template;
    Dialog* raw = dialog.get();
    // Taken before the push: afterwards Innermost would answer with the new entry, whose window is
    // still null.
    const HWND owner = Innermost();
    // The entry must be on the stack before the window is created, because OnInitDialog already
    // calls the control methods, which look at m_dialogs.back().
    m_dialogs.push_back(std::move(dialog));
    // WM_INITDIALOG, and so OnInitDialog, runs inside this call.
    const HWND window =
        ::CreateDialogIndirectParamW(m_instance, reinterpret_cast<LPCDLGTEMPLATEW>(memory.data()),
                                     owner, DialogProc, reinterpret_cast<LPARAM>(raw));
    if (window == nullptr) {
        m_dialogs.pop_back();
    }
    return window;
}

// Returns the result given to EndDialog, or -1 when the template is unknown or the window could
// not be created. Calls nest: a handler may run another dialog, whose loop then runs inside this
// one's Dispatch.
int Win32WindowLayer::RunModal(int template_id, DialogEvents& events) {
    // The dialog that is innermost now becomes the owner; null for the first dialog, when there is
    // nothing to disable.
    const HWND owner = Innermost();
    const HWND window = Open(template_id, events);
    if (window == nullptr) {
        return -1;
    }
    Dialog* dialog = m_dialogs.back().get();
    if (owner != nullptr) {
        ::EnableWindow(owner, FALSE);  // modal: the dialog below waits
    }
    bool quit = false;
    WPARAM quit_code = 0;
    // The flag is looked at between messages, so the handler that called EndDialog finishes first.
    // A dialog ended in OnInitDialog never enters the loop.
    while (!dialog->ended) {
        MSG message;
        // 0 stands for WM_QUIT and -1 for an error; either ends the loop without EndDialog.
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            quit_code = message.wParam;
            break;
        }
        Dispatch(message);
    }
    // Copied now, since DestroyWindow leads to WM_NCDESTROY, which deletes `dialog`.
    const int result = dialog->result;
    // The owner is enabled before the dialog is destroyed. With its owner still disabled, Windows
    // would have to activate some other window, perhaps another program's.
    if (owner != nullptr) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    ::DestroyWindow(window);
    // This loop has consumed WM_QUIT. Posting it again lets each enclosing RunModal end the same
    // way, out to the outermost loop.
    if (quit) {
        ::PostQuitMessage(static_cast<int>(quit_code));  // for the loop outside
    }
    return result;
}

// Keeps the window alive while waiting for `done`, and returns whether it came true in time.
// `done` is asked first, so a condition that already holds gives true even with a timeout of 0.
// One that comes true without a message is noticed at the next message or when the time is up.
bool Win32WindowLayer::PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms) {
    // A fixed end, so that messages do not stretch the wait: with 500 ms from tick 1000 the end is
    // 1500, and at tick 1200 the next wait lasts 300 at most. The 64-bit count does not wrap after
    // 49.7 days as the 32-bit one does.
    const ULONGLONG end = ::GetTickCount64() + timeout_ms;
    while (!done()) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        // Empties the queue before `done` is asked again: the wait above wakes for new input, not
        // for messages left over from an earlier look.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            Dispatch(message);
        }
    }
    return true;
}

// The one way for messages out of the layer's own loops. A key press goes first to the dialog's
// PreTranslateMessage, then to the Enter rule for grids, then to IsDialogMessageW; what none of
// them takes is dispatched normally.
void Win32WindowLayer::Dispatch(MSG& message) {
    const HWND innermost = Innermost();
    // Keys for other windows skip the dialog's handler. So do keys that come while the innermost
    // dialog has no window yet.
    if (innermost != nullptr &&
        (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) &&
        (message.hwnd == innermost || ::IsChild(innermost, message.hwnd))) {
        const KeyMessage key{KeyOf(message.wParam)};
        Dialog& dialog = *m_dialogs.back();
        // True means the dialog has used the key: it is not translated, so no character follows
        // and no default button is pressed.
        if (dialog.events->PreTranslateMessage(key)) {
            return;
        }
        // Enter in a grid acts on its row, and presses no default button.
        if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
            for (auto& [id, grid] : dialog.grids) {
                if (grid.Window() == message.hwnd) {
                    // Without a current row nothing is activated, but the key is still taken.
                    if (const std::optional<std::size_t> row = grid.CurrentRow()) {
                        dialog.events->OnGridActivate(id, *row);
                    }
                    return;
                }
            }
        }
    }
    // Does the keyboard work of a dialog: Tab, arrows, and Enter and Esc as IDOK and IDCANCEL.
    // When it returns true it has dispatched the message itself, so dispatching again would
    // deliver it twice.
    if (innermost != nullptr && ::IsDialogMessageW(innermost, &message)) {
        return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

// Marks the innermost dialog only; the loop in RunModal then takes it down. With no dialog open
// nothing happens.
void Win32WindowLayer::EndDialog(int result) {
    if (!m_dialogs.empty()) {
        m_dialogs.back()->ended = true;
        m_dialogs.back()->result = result;
    }
}

// Ties the window to its Dialog at WM_INITDIALOG, whose lparam is the pointer Open passed, and
// sends later messages on to HandleDialogMessage.
INT_PTR CALLBACK Win32WindowLayer::DialogProc(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<Dialog*>(lparam);
        dialog->window = window;
        ::SetWindowLongPtrW(window, DWLP_USER, lparam);
    }
    auto* dialog = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    // Messages such as WM_SETFONT come before WM_INITDIALOG, and the pointer is cleared again at
    // WM_NCDESTROY. Outside that span the system's default handling applies.
    if (dialog == nullptr) {
        return FALSE;
    }
    return dialog->layer->HandleDialogMessage(*dialog, message, wparam, lparam);
}

// TRUE says the message is dealt with, FALSE leaves it to the system's dialog handling. A few
// messages carry an answer of their own in DWLP_MSGRESULT.
INT_PTR Win32WindowLayer::HandleDialogMessage(Dialog& dialog, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            // Grids and resizer are set up before OnInitDialog, which may already fill the grids
            // by their ids.
            for (const res::ControlTemplate& control : dialog.dialog_template->controls) {
                if (control.kind == res::ControlKind::kGrid) {
                    dialog.grids.emplace(control.id,
                                         ListViewGrid(::GetDlgItem(dialog.window, control.id)));
                }
            }
            if (dialog.dialog_template->resizable) {
                dialog.resizer.emplace(dialog.window, *dialog.dialog_template);
            }
            // TRUE lets the system put the focus on the first control that takes it; FALSE keeps
            // the focus the handler has set.
            return dialog.events->OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND:
            return HandleCommand(dialog, static_cast<int>(LOWORD(wparam)), HIWORD(wparam),
                                 reinterpret_cast<HWND>(lparam));
        case WM_NOTIFY: {
            auto& header = *reinterpret_cast<NMHDR*>(lparam);
            const auto found = dialog.grids.find(static_cast<int>(header.idFrom));
            // The id must belong to a grid and the sender be that very list view, because
            // HandleGridNotify reads the header as a list view's larger structures.
            if (found == dialog.grids.end() || found->second.Window() != header.hwndFrom) {
                return FALSE;
            }
            return HandleGridNotify(dialog, found->first, found->second, header);
        }
        case kGridSelectionChanged: {
            const int id = static_cast<int>(wparam);
            // Cleared before the handler runs, so that a change made during it is posted anew and
            // not lost.
            dialog.selection_changes.erase(id);
            dialog.events->OnGridSelectionChange(id);
            return TRUE;
        }
        case WM_GETMINMAXINFO:
            if (dialog.resizer) {
                dialog.resizer->KeepAtLeast(*reinterpret_cast<MINMAXINFO*>(lparam));
                return TRUE;
            }
            return FALSE;
        case WM_SIZE:
            // A minimized dialog reports a client area of 0 by 0, which is no size to lay the
            // controls out for.
            if (dialog.resizer && wparam != SIZE_MINIMIZED) {
                dialog.resizer->Follow(LOWORD(lparam), HIWORD(lparam));
            }
            return FALSE;
        case WM_CLOSE:
            // The close box is IDCANCEL; the dialog code decides what it does.
            dialog.events->OnCommand(IDCANCEL);
            return TRUE;
        // The system uses the low four bits of its commands itself, hence the mask. SC_CLOSE
        // (0xF060) goes on to the system, while an added item 0x0010 goes to OnSysCommand with its
        // wparam unmasked.
        case WM_SYSCOMMAND:
            // The program's own entries; the system's (0xF000 and up) go on.
            if ((wparam & 0xFFF0) < 0xF000) {
                dialog.events->OnSysCommand(static_cast<unsigned>(wparam));
                return TRUE;
            }
            return FALSE;
        case WM_SETCURSOR:
            // Windows asks for the cursor at every mouse move; without this answer the hourglass
            // would turn back into the arrow or the control's own cursor. The TRUE in
            // DWLP_MSGRESULT stops the control from setting one.
            if (m_waitDepth > 0) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                ::SetWindowLongPtrW(dialog.window, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        // The last message a window gets, so its entry can go here. It is looked up by address,
        // which does not depend on its place in the stack.
        case WM_NCDESTROY: {
            const auto found =
                std::find_if(m_dialogs.begin(), m_dialogs.end(),
                             [&](const std::unique_ptr<Dialog>& d) { return d.get() == &dialog; });
            ::SetWindowLongPtrW(dialog.window, DWLP_USER, 0);
            if (found != m_dialogs.end()) {
                m_dialogs.erase(found);  // `dialog` is gone from here on
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// Picks the notifications that matter by the control's kind, as the same number in `code` means
// different things from an edit field, a combo box and a button.
INT_PTR Win32WindowLayer::HandleCommand(Dialog& dialog, int id, UINT code, HWND control) {
    const res::ControlTemplate* shown = dialog.ControlOf(id);
    // An id without a template entry counts as a push button, so IDOK and IDCANCEL from the
    // keyboard reach OnCommand even in a dialog that has no such buttons.
    const res::ControlKind kind = shown != nullptr ? shown->kind : res::ControlKind::kPushButton;
    // Read once at the top: the ProgramSetting further down raises the count, but the user's
    // choice must still be told after it.
    const bool user = m_programSetting == 0;
    switch (kind) {
        case res::ControlKind::kEdit:
            if (code == EN_CHANGE && user) {
                dialog.events->OnControlChange(id);
            }
            return TRUE;
        case res::ControlKind::kDropList:
            if (code == CBN_SELCHANGE && user) {
                dialog.events->OnControlChange(id);
            }
            return TRUE;
        case res::ControlKind::kEditCombo:
            if (code == CBN_SELCHANGE && user) {
                // The box takes the chosen item's text only after this
                // notification: give it now, so the dialog reads the new text.
                const auto item = static_cast<WPARAM>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
                const auto length = ::SendMessageW(control, CB_GETLBTEXTLEN, item, 0);
                // CB_ERR from either message means there is no chosen item to take the text from;
                // the box then keeps its text.
                if (item != static_cast<WPARAM>(CB_ERR) && length != CB_ERR) {
                    // CB_GETLBTEXTLEN leaves out the ending NUL that CB_GETLBTEXT writes: "abc"
                    // gives 3 and needs 4.
                    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
                    ::SendMessageW(control, CB_GETLBTEXT, item,
                                   reinterpret_cast<LPARAM>(text.data()));
                    // A CBN_EDITCHANGE sent while the text is set finds the count above 0 and is
                    // passed over, so one choice leads to one OnControlChange.
                    const ProgramSetting setting(m_programSetting);
                    ::SetWindowTextW(control, text.c_str());
                }
            }
            if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && user) {
                dialog.events->OnControlChange(id);
            }
            return TRUE;
        default:
            // Button clicks, and Enter or Esc turned into IDOK or IDCANCEL
            // where PreTranslateMessage let them through.
            if (code == BN_CLICKED) {
                dialog.events->OnCommand(id);
                return TRUE;
            }
            return FALSE;
    }
}

// Each list view structure used here begins with the NMHDR, so `header` can be read as the one
// that belongs to its code.
INT_PTR Win32WindowLayer::HandleGridNotify(Dialog& dialog, int id, ListViewGrid& grid,
                                           NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW:
            // Must be answered before returning: the list view has no cell texts of its own and
            // draws what it is given here.
            grid.AnswerDisplayInfo(reinterpret_cast<NMLVDISPINFOW&>(header));
            return TRUE;
        case LVN_COLUMNCLICK: {
            const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
            if (click.iSubItem >= 0) {
                dialog.events->OnGridHeaderClick(id, static_cast<std::size_t>(click.iSubItem));
            }
            return TRUE;
        }
        // A double click; the list view tells it again as LVN_ITEMACTIVATE,
        // which is left alone so that it counts once. Enter never reaches
        // the list view: Dispatch takes it.
        case NM_DBLCLK: {
            const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
            // iItem is -1 for a double click beside the rows, and the count rules out a row that
            // is no longer there.
            if (click.iItem >= 0 && ListView_GetItemCount(grid.Window()) > click.iItem) {
                dialog.events->OnGridActivate(id, static_cast<std::size_t>(click.iItem));
            }
            return TRUE;
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // The XOR leaves the bits that changed. Focus alone, 0 to LVIS_FOCUSED (1), gives 1 &
            // 2 = 0 and is ignored; 0 to focused and selected (3) gives 3 & 2 = 2 and is told.
            if ((change.uChanged & LVIF_STATE) != 0 &&
                ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0) {
                TellSelectionChange(dialog, id);
            }
            return TRUE;
        }
        // An owner-data list view reports a range, such as one picked with Shift, by this single
        // notification instead of one LVN_ITEMCHANGED per row.
        case LVN_ODSTATECHANGED: {
            const auto& change = reinterpret_cast<const NMLVODSTATECHANGE&>(header);
            if (((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0) {
                TellSelectionChange(dialog, id);
            }
            return TRUE;
        }
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
            // The virtual key of a letter is its capital in ASCII, whether or not Shift is down.
            if (key.wVKey == 'C' && ControlKeyDown()) {
                dialog.events->OnGridCopy(id);
            } else if (key.wVKey == 'A' && ControlKeyDown()) {
                grid.SelectAll();  // the user's: told as a selection change
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Gathers a burst of notifications into one call. Moving from row 3 to row 5 reports a row
// deselected and a row selected: the first insert posts, the second finds the id waiting and does
// not. The handler thus runs once, with the selection settled. The program's own changes are
// sorted out here, not on arrival, since by then their ProgramSetting is gone.
void Win32WindowLayer::TellSelectionChange(Dialog& dialog, int id) {
    if (m_programSetting == 0 && dialog.selection_changes.insert(id).second) {
        ::PostMessageW(dialog.window, kGridSelectionChanged, static_cast<WPARAM>(id), 0);
    }
}

HWND Win32WindowLayer::Innermost() const {
    return m_dialogs.empty() ? nullptr : m_dialogs.back()->window;
}

// Null without a dialog or without that control. The setters then do nothing and the getters give
// an empty or "none" answer.
HWND Win32WindowLayer::Control(int id) const {
    const HWND dialog = Innermost();
    return dialog != nullptr ? ::GetDlgItem(dialog, id) : nullptr;
}

// Null when the innermost dialog has no grid `id`. A grid in a dialog further down is out of reach
// until the ones above it close.
ListViewGrid* Win32WindowLayer::Grid(int id) const {
    if (m_dialogs.empty()) {
        return nullptr;
    }
    auto& grids = m_dialogs.back()->grids;
    const auto found = grids.find(id);
    return found != grids.end() ? &found->second : nullptr;
}

// ---- Controls --------------------------------------------------------------

Text Win32WindowLayer::GetControlText(int id) const {
    return FromScreen(GetControlPath(id));
}

void Win32WindowLayer::SetControlText(int id, const Text& text) {
    if (const HWND control = Control(id)) {
        const ProgramSetting setting(m_programSetting);
        ::SetWindowTextW(control, ToScreen(text).c_str());
    }
}

// The control's UTF-16 as it stands. GetControlText goes on from here to CP932, which would turn
// some characters of a path into "&#N;" references.
fs::NativeString Win32WindowLayer::GetControlPath(int id) const {
    const HWND control = Control(id);
    if (control == nullptr) {
        return fs::NativeString();
    }
    // One unit more for the NUL that GetWindowTextW writes. The result is cut to the count it
    // returns, since the length asked for beforehand may be larger than the text.
    std::wstring shown(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    shown.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, shown.data(), static_cast<int>(shown.size()))));
    return shown;
}

// The counterpart of GetControlPath: the path goes into the control without passing through CP932.
void Win32WindowLayer::SetControlPath(int id, const fs::NativeString& path) {
    if (const HWND control = Control(id)) {
        const ProgramSetting setting(m_programSetting);
        ::SetWindowTextW(control, path.c_str());
    }
}

// A box in the third, undetermined state counts as not checked.
bool Win32WindowLayer::IsChecked(int id) const {
    const HWND dialog = Innermost();
    return dialog != nullptr && ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Needs no ProgramSetting: CheckDlgButton sends no BN_CLICKED.
void Win32WindowLayer::SetChecked(int id, bool checked) {
    if (const HWND dialog = Innermost()) {
        ::CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }
}

void Win32WindowLayer::EnableControl(int id, bool enabled) {
    if (const HWND control = Control(id)) {
        ::EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

// ---- System menu and icons -------------------------------------------------

bool Win32WindowLayer::HasSystemMenu() const {
    const HWND dialog = Innermost();
    return dialog != nullptr && (::GetWindowLongW(dialog, GWL_STYLE) & WS_SYSMENU) != 0;
}

void Win32WindowLayer::AppendSystemMenuSeparator() {
    if (const HWND dialog = Innermost()) {
        ::AppendMenuW(::GetSystemMenu(dialog, FALSE), MF_SEPARATOR, 0, nullptr);
    }
}

// `command` must lie below 0xF000, or HandleDialogMessage takes the item for one of the system's
// and OnSysCommand is not called. GetSystemMenu with FALSE gives this window's own copy of the
// menu, so other windows keep theirs as it was.
void Win32WindowLayer::AppendSystemMenuItem(unsigned command, const Text& text) {
    if (const HWND dialog = Innermost()) {
        ::AppendMenuW(::GetSystemMenu(dialog, FALSE), MF_STRING, command, ToScreen(text).c_str());
    }
}

void Win32WindowLayer::EnableSystemMenuItem(unsigned command, bool enabled) {
    if (const HWND dialog = Innermost()) {
        ::EnableMenuItem(::GetSystemMenu(dialog, FALSE), command,
                         static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
    }
}

// Only wraps the id. The image is loaded in SetIcon, where the size wanted is known.
Icon Win32WindowLayer::LoadIconResource(int resource_id) {
    return Icon{resource_id};
}

void Win32WindowLayer::SetIcon(Icon icon, bool big) {
    const HWND dialog = Innermost();
    if (dialog == nullptr) {
        return;
    }
    // Shared icons of the system's sizes: the system frees them.
    const HANDLE loaded = ::LoadImageW(m_instance, MAKEINTRESOURCEW(icon.resource_id), IMAGE_ICON,
                                       ::GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON),
                                       ::GetSystemMetrics(big ? SM_CYICON : SM_CYSMICON),
                                       LR_DEFAULTCOLOR | LR_SHARED);
    // A missing resource leaves the window with the icon it had.
    if (loaded != nullptr) {
        ::SendMessageW(dialog, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                       reinterpret_cast<LPARAM>(loaded));
    }
}

// ---- Feedback --------------------------------------------------------------

void Win32WindowLayer::Beep() {
    ::MessageBeep(MB_OK);
}

// Calls nest by count, and each needs its EndWaitCursor. The cursor is set at once here, because
// WM_SETCURSOR comes only when the mouse moves.
void Win32WindowLayer::BeginWaitCursor() {
    ++m_waitDepth;
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

void Win32WindowLayer::EndWaitCursor() {
    // Two begins and one end leave the hourglass up; the second end brings the arrow back. An end
    // without a begin is ignored, so the count does not go below 0.
    if (m_waitDepth > 0 && --m_waitDepth == 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
}

// ---- Choosers and the message box ------------------------------------------

std::optional<fs::NativeString> Win32WindowLayer::ChooseFolder(const Text& title) {
    const std::wstring shown_title = ToScreen(title);
    std::optional<std::wstring> folder;
    // An answer function, where one is set, stands in for the dialog and gets the title as it
    // would be shown.
    if (m_folderAnswer) {
        folder = m_folderAnswer(shown_title);
    } else {
        ComPtr<IFileOpenDialog> chooser;
        // The calling thread must have COM initialised. A failure here gives the same nullopt as a
        // cancelled choice.
        if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(chooser.Out())))) {
            return std::nullopt;
        }
        FILEOPENDIALOGOPTIONS options = 0;
        chooser->GetOptions(&options);
        // Added to the options the dialog already has, so its defaults stay. FOS_FORCEFILESYSTEM
        // rules out places without a path, which SIGDN_FILESYSPATH below could not name.
        chooser->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
        chooser->SetTitle(shown_title.c_str());
        ComPtr<IShellItem> item;
        wchar_t* path = nullptr;
        // Show fails when the user cancels, and the && then skips the calls that need a chosen
        // item.
        if (SUCCEEDED(chooser->Show(Innermost())) && SUCCEEDED(chooser->GetResult(item.Out())) &&
            SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            folder = path;
        }
        ::CoTaskMemFree(path);
    }
    if (!folder || folder->empty()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<SaveChoice> Win32WindowLayer::ChooseSavePath(const SaveChooserSettings& settings) {
    const std::wstring filter = FilterString(settings.filters);
    const std::wstring default_suffix = ToScreen(settings.default_suffix);
    const bool kept_folder_there =
        !settings.start_folder.empty() &&
        ::GetFileAttributesW(settings.start_folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The folder passed in comes first if it still exists, then the desktop.
    const std::wstring start_folder = kept_folder_there ? settings.start_folder : DesktopFolder();
    // Room for a path of any length the chooser can give.
    std::wstring file(32768, L'\0');
    const std::wstring default_name = ToScreen(settings.default_name);
    std::copy(default_name.begin(), default_name.end(), file.begin());

    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = Innermost();
    chooser.lpstrFilter = filter.c_str();
    // The chooser counts from 1: of two filters, first_filter 1 becomes 2. An index past the end,
    // say 5, falls back to the first.
    chooser.nFilterIndex = settings.first_filter < settings.filters.size()
                               ? static_cast<DWORD>(settings.first_filter + 1)
                               : 1;
    chooser.lpstrFile = file.data();
    chooser.nMaxFile = static_cast<DWORD>(file.size());
    // Empty: the working folder, when there is no desktop.
    chooser.lpstrInitialDir = start_folder.empty() ? nullptr : start_folder.c_str();
    chooser.lpstrTitle = L"名前を付けて保存";
    chooser.lpstrDefExt = default_suffix.c_str();
    // OFN_NOCHANGEDIR: the process's working folder stays where it was.
    chooser.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                    (settings.overwrite_prompt ? OFN_OVERWRITEPROMPT : 0);

    std::optional<fs::NativeString> path;
    if (m_saveAnswer) {
        path = m_saveAnswer(chooser);
    } else if (::GetSaveFileNameW(&chooser)) {
        // Only the part up to the first NUL is the path; the buffer is 32768 units long.
        path = std::wstring(file.c_str());
    }
    if (!path) {
        return std::nullopt;
    }
    // The chooser counts its file types from 1; it adds the chosen one's
    // extension to a name typed without one.
    SaveChoice choice;
    choice.path = std::move(*path);
    // Back to counting from 0: the second type comes from the chooser as 2 and is returned as 1.
    // The chooser's 0 stands for no listed type and gives 0 as well.
    choice.filter = chooser.nFilterIndex > 0 ? chooser.nFilterIndex - 1 : 0;
    return choice;
}

// ---- Grids and combo boxes ---------------------------------------------------

void Win32WindowLayer::SetGridColumns(int id, const std::vector<GridColumn>& columns) {
    if (ListViewGrid* grid = Grid(id)) {
        grid->SetColumns(Innermost(), columns);
    }
}

// Replacing the rows can change the selection. The scope keeps that from reaching the dialog as
// something the user did.
void Win32WindowLayer::SetGridRows(int id, const GridRows* rows) {
    if (ListViewGrid* grid = Grid(id)) {
        const ProgramSetting setting(m_programSetting);
        grid->SetRows(rows);
    }
}

void Win32WindowLayer::SetGridSortMark(int id, int column, bool ascending) {
    if (ListViewGrid* grid = Grid(id)) {
        grid->SetSortMark(column, ascending);
    }
}

// Empty both for no selection and for a grid that is not there.
std::vector<std::size_t> Win32WindowLayer::GetGridSelection(int id) const {
    const ListViewGrid* grid = Grid(id);
    return grid != nullptr ? grid->Selection() : std::vector<std::size_t>();
}

// Unlike a click, this does not lead to OnGridSelectionChange: TellSelectionChange sees the count
// above 0.
void Win32WindowLayer::SelectGridRow(int id, std::size_t row) {
    if (ListViewGrid* grid = Grid(id)) {
        const ProgramSetting setting(m_programSetting);
        grid->SelectRow(row);
    }
}

void Win32WindowLayer::SetComboItems(int id, const std::vector<Text>& items) {
    const HWND combo = Control(id);
    if (combo == nullptr) {
        return;
    }
    // Covers the emptying, the filling and the text put back, so none of them is told as an edit
    // by the user.
    const ProgramSetting setting(m_programSetting);
    // Emptying the list empties an editable box's text too: it stays.
    const fs::NativeString text = GetControlPath(id);
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Redrawing is off while the items go in, so a long list is not painted once per item. The
    // InvalidateRect at the end paints the result.
    for (const Text& item : items) {
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToScreen(item).c_str()));
    }
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    // The low two bits hold the box's type as a number, CBS_DROPDOWN being 2 and CBS_DROPDOWNLIST
    // 3, so they are compared whole; a test of the one bit would match both. A drop list has no
    // text of its own to restore and is left with nothing selected.
    if ((::GetWindowLongW(combo, GWL_STYLE) & 0x3) == CBS_DROPDOWN) {
        ::SetWindowTextW(combo, text.c_str());
    }
    ::InvalidateRect(combo, nullptr, TRUE);
}

int Win32WindowLayer::GetComboSelection(int id) const {
    const HWND combo = Control(id);
    if (combo == nullptr) {
        return -1;
    }
    const auto index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // -1 when nothing is selected, as when an editable box holds typed text.
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

// An index of -1 clears the selection.
void Win32WindowLayer::SetComboSelection(int id, int index) {
    if (const HWND combo = Control(id)) {
        const ProgramSetting setting(m_programSetting);
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// ---- The clipboard, folders and addresses --------------------------------------

void Win32WindowLayer::CopyToClipboard(const std::string& text) {
    // The clipboard takes a window as the owner of what it holds.
    const HWND owner = Innermost();
    // Without a dialog the hidden task window serves as the owner.
    PutOnClipboard(owner != nullptr ? owner : m_taskWindow, text);
}

bool Win32WindowLayer::OpenFolder(const fs::NativeString& folder) {
    return OpenFolderInShell(Innermost(), folder);
}

bool Win32WindowLayer::OpenAddress(const std::string& address) {
    return OpenAddressInShell(Innermost(), address);
}

SettingsStore& Win32WindowLayer::Settings() {
    return m_settings;
}

// MessageBoxW disables its owner while it is up, so the innermost dialog takes no input until the
// user answers.
void Win32WindowLayer::ShowStopMessage(const Text& text) {
    const std::wstring shown = ToScreen(text);
    const std::wstring caption = L"KORVEL";
    const UINT type = MB_OK | MB_ICONSTOP;
    if (m_messageBoxAnswer) {
        m_messageBoxAnswer(shown, caption, type);
        return;
    }
    ::MessageBoxW(Innermost(), shown.c_str(), caption.c_str(), type);
}

// ---- Background work ---------------------------------------------------------

void Win32WindowLayer::RunInBackground(std::function<void()> work, std::function<void()> finished) {
    m_background.Run(std::move(work), std::move(finished));
}

// May be called from any thread: the mutex guards the queue, and the task itself runs later on the
// UI thread.
void Win32WindowLayer::PostToUiThread(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        // Queued before the message is posted, so the message cannot arrive ahead of its task.
        m_tasks.push_back(std::move(task));
    }
    // Any loop on the UI thread dispatches it: the layer's own, a chooser's,
    // a message box's.
    ::PostMessageW(m_taskWindow, kRunPostedTasks, 0, 0);
}

// Runs what has gathered, in the order posted. Three tasks posted before the first message is
// handled all run on it, and the two later messages find the queue empty.
void Win32WindowLayer::RunPostedTasks() {
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        // Taken out under the lock and run without it: a task may call PostToUiThread, which would
        // otherwise lock a mutex this thread already holds. What it posts waits for the next
        // message. A task that runs a dialog holds back those after it in `tasks`.
        tasks.swap(m_tasks);
    }
    for (std::function<void()>& task : tasks) {
        task();
    }
}

LRESULT CALLBACK Win32WindowLayer::TaskWindowProc(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
    if (message == kRunPostedTasks) {
        auto* layer =
            reinterpret_cast<Win32WindowLayer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // Null until the constructor has stored the layer in the window.
        if (layer != nullptr) {
            layer->RunPostedTasks();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace korvel::ui
