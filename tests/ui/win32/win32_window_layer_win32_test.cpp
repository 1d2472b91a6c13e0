// The Win32 window layer with real windows, under Windows or Wine (on a
// display): the dialogs as the templates describe them, the keys and the
// close box, and the main dialog's commands on a real folder tree, with the
// choosers and the message box answered by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "about_dlg.h"
#include "dialog_templates.h"
#include "file_bytes.h"
#include "listed_page.h"
#include "lister_dlg.h"
#include "recording_events.h"
#include "resource.h"
#include "status_bytes.h"
#include "temp_tree.h"
#include "win32_test_loop.h"
#include "win32_text.h"
#include "win32_window_layer.h"

namespace korvel::ui {
namespace {

using korvel::testing::TempTree;
using korvel::testing::ToNative;

// Generous: a run of a few charts takes milliseconds; a failure, not a hang.
constexpr DWORD kRunTimeoutMs = 30000;

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// The window classes the template's kinds are made of.
std::wstring ClassOfKind(res::ControlKind kind) {
    switch (kind) {
        case res::ControlKind::kEdit:
            return L"Edit";
        case res::ControlKind::kIcon:
        case res::ControlKind::kLabel:
            return L"Static";
        case res::ControlKind::kDropList:
        case res::ControlKind::kEditCombo:
            return L"ComboBox";
        case res::ControlKind::kGrid:
            return L"SysListView32";
        default:
            return L"Button";
    }
}

// Checks that the controls of `dialog` stand where template `id` puts them,
// in its tab order, with its ids, kinds and captions.
void ExpectAsTheTemplate(HWND dialog, int id) {
    const res::DialogTemplate& dialog_template = *res::FindDialogTemplate(id);
    EXPECT_EQ(TextOf(dialog), WideFromUtf8(dialog_template.caption));
    std::vector<HWND> controls;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
    }
    ASSERT_EQ(controls.size(), dialog_template.controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const res::ControlTemplate& control = dialog_template.controls[i];
        SCOPED_TRACE(std::string(control.text) + " #" + std::to_string(i));
        EXPECT_EQ(::GetDlgCtrlID(controls[i]), control.id);
        EXPECT_EQ(ClassOf(controls[i]), ClassOfKind(control.kind));
        if (control.kind != res::ControlKind::kIcon) {
            EXPECT_EQ(TextOf(controls[i]), WideFromUtf8(control.text));
        }
        // Position and size convert each on its own, as the dialog manager
        // does it: the right edge is the converted x plus the converted width.
        RECT units{control.rect.x, control.rect.y, control.rect.width, control.rect.height};
        ASSERT_TRUE(::MapDialogRect(dialog, &units));
        const RECT expected{units.left, units.top, units.left + units.right,
                            units.top + units.bottom};
        RECT actual{};
        ::GetWindowRect(controls[i], &actual);
        ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        if (control.kind == res::ControlKind::kIcon) {
            continue;  // an icon control takes the icon's own size, as in every dialog
        }
        EXPECT_EQ(actual.right, expected.right);
        const bool combo = control.kind == res::ControlKind::kDropList ||
                           control.kind == res::ControlKind::kEditCombo;
        if (combo) {
            continue;  // its template height is that of its open list
        }
        EXPECT_EQ(actual.bottom, expected.bottom);
    }
}

class Win32WindowTest : public ::testing::Test {
protected:
    // The window's settings apart from the user's and from those of the
    // tests run side by side, none kept by the test before.
    Win32WindowTest() {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        m_layer.KeepSettingsUnder(m_key);
    }
    ~Win32WindowTest() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }

    const std::wstring m_key =
        L"Software\\KORVEL tests\\" + std::to_wstring(::GetCurrentProcessId());
    Win32WindowLayer m_layer{::GetModuleHandleW(nullptr)};
};

TEST_F(Win32WindowTest, MainDialogAndAboutBoxAreTheTemplates) {
    CListerDlg dlg(m_layer);
    const HWND main = m_layer.Open(res::IDD_MAIN, dlg);
    ASSERT_NE(main, nullptr);
    ExpectAsTheTemplate(main, res::IDD_MAIN);
    EXPECT_NE(::GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0) << "in the task bar";
    EXPECT_NE(::GetWindowLongW(main, GWL_STYLE) & WS_MINIMIZEBOX, 0);
    EXPECT_NE(::SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0) << "icon 128";

    // The about entry at the end of the real system menu, after a separator.
    const HMENU menu = ::GetSystemMenu(main, FALSE);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), res::IDM_ABOUTBOX);
    EXPECT_EQ(::GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    wchar_t entry[64] = {};
    ::GetMenuStringW(menu, res::IDM_ABOUTBOX, entry, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(entry), L"ﾊﾞｰｼﾞｮﾝ情報(KORVEL) (&A)...");

    CAboutDlg about(m_layer);
    const HWND about_box = m_layer.Open(res::IDD_ABOUTBOX, about);
    ASSERT_NE(about_box, nullptr);
    ExpectAsTheTemplate(about_box, res::IDD_ABOUTBOX);
    ::DestroyWindow(about_box);

    // The list and table windows, over the main dialog.
    for (const int id : {res::IDD_CATALOG, res::IDD_TABLES}) {
        testing::RecordingEvents events;
        const HWND window = m_layer.Open(id, events);
        ASSERT_NE(window, nullptr);
        ExpectAsTheTemplate(window, id);
        EXPECT_EQ(::GetWindow(window, GW_OWNER), main);
        ::DestroyWindow(window);
    }
    ::DestroyWindow(main);
}

// The combo boxes and edits of the list and table windows: what the program
// sets reaches the controls and is not told back as the user's change; what
// the user does (typing, choosing) is, once each.
TEST_F(Win32WindowTest, CombosAndTheUsersChanges) {
    testing::RecordingEvents events;
    const HWND catalog = m_layer.Open(res::IDD_CATALOG, events);
    ASSERT_NE(catalog, nullptr);
    const HWND keys = ::GetDlgItem(catalog, res::IDC_KEYMODE);
    EXPECT_EQ(::GetWindowLongW(keys, GWL_STYLE) & 0x3, CBS_DROPDOWNLIST);
    // 全て, 7鍵, 14鍵 in Shift_JIS.
    m_layer.SetComboItems(res::IDC_KEYMODE, {"\x91\x53\x82\xc4", "7\x8c\xae", "14\x8c\xae"});
    ASSERT_EQ(::SendMessageW(keys, CB_GETCOUNT, 0, 0), 3);
    wchar_t item[16] = {};
    ::SendMessageW(keys, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(std::wstring(item), L"7鍵");
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), -1);
    m_layer.SetComboSelection(res::IDC_KEYMODE, 1);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), 1);
    EXPECT_EQ(TextOf(keys), L"7鍵");
    m_layer.SetComboSelection(res::IDC_KEYMODE, -1);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), -1);
    // The user chooses the first: the list tells its parent.
    ::SendMessageW(keys, CB_SETCURSEL, 0, 0);
    ::SendMessageW(catalog, WM_COMMAND, MAKEWPARAM(res::IDC_KEYMODE, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(keys));
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), 0);

    // The filter box: set by the program, then typed into.
    const HWND filter = ::GetDlgItem(catalog, res::IDC_FILTER);
    m_layer.SetControlText(res::IDC_FILTER, "abc");
    m_layer.SetControlPath(res::IDC_FILTER, L"abcd");
    EXPECT_EQ(events.changes, std::vector<int>{res::IDC_KEYMODE});
    ::SendMessageW(filter, EM_SETSEL, 4, 4);  // the caret at the end
    ::SendMessageW(filter, WM_CHAR, L'x', 1);
    EXPECT_EQ(TextOf(filter), L"abcdx");
    EXPECT_EQ(events.changes, (std::vector<int>{res::IDC_KEYMODE, res::IDC_FILTER}));
    EXPECT_TRUE(events.commands.empty());
    ::DestroyWindow(catalog);

    // The table window's address: an editable combo box.
    testing::RecordingEvents table_events;
    const HWND tables = m_layer.Open(res::IDD_TABLES, table_events);
    ASSERT_NE(tables, nullptr);
    const HWND address = ::GetDlgItem(tables, res::IDC_TABLEADDRESS);
    EXPECT_EQ(::GetWindowLongW(address, GWL_STYLE) & 0x3, CBS_DROPDOWN);
    m_layer.SetControlPath(res::IDC_TABLEADDRESS, L"https://example.com/typed");
    m_layer.SetComboItems(res::IDC_TABLEADDRESS,
                          {"https://example.com/a.html", "https://example.com/b.html"});
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_TABLEADDRESS), L"https://example.com/typed")
        << "new items keep the text";
    m_layer.SetComboSelection(res::IDC_TABLEADDRESS, 1);
    EXPECT_EQ(m_layer.GetControlText(res::IDC_TABLEADDRESS), "https://example.com/b.html");
    EXPECT_TRUE(table_events.changes.empty());

    // The user types into the box's edit...
    const HWND edit = ::GetWindow(address, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    ::SendMessageW(edit, EM_SETSEL, 26, 26);  // the caret at the end
    ::SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(table_events.changes, std::vector<int>{res::IDC_TABLEADDRESS});
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_TABLEADDRESS), L"https://example.com/b.htmlx");
    // ...then chooses from the list: the dialog reads the chosen text.
    ::SendMessageW(address, CB_SETCURSEL, 0, 0);
    ::SendMessageW(tables, WM_COMMAND, MAKEWPARAM(res::IDC_TABLEADDRESS, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(address));
    EXPECT_EQ(table_events.changes,
              (std::vector<int>{res::IDC_TABLEADDRESS, res::IDC_TABLEADDRESS}));
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_TABLEADDRESS), L"https://example.com/a.html");
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_TABLEADDRESS), 0);
    EXPECT_TRUE(table_events.commands.empty());
    ::DestroyWindow(tables);
}

// Records what the layer hands a dialog.
class Recorder : public DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int id) override { commands.push_back(id); }
    void OnSysCommand(unsigned id) override { sys_commands.push_back(id); }
    bool PreTranslateMessage(const KeyMessage& message) override {
        keys.push_back(message.key);
        return message.key == VirtualKey::kReturn ||
               (message.key == VirtualKey::kEscape && drop_esc);
    }
    bool drop_esc = true;
    std::vector<int> commands;
    std::vector<unsigned> sys_commands;
    std::vector<VirtualKey> keys;
};

TEST_F(Win32WindowTest, KeysPassTheDialogCodeFirstAndTheCloseBoxIsCancel) {
    Recorder recorder;
    const HWND dialog = m_layer.Open(res::IDD_MAIN, recorder);
    ASSERT_NE(dialog, nullptr);
    const HWND folder_box = ::GetDlgItem(dialog, res::IDC_FOLDER);
    const auto press = [&](WPARAM key) {
        const std::size_t seen = recorder.keys.size();
        ::PostMessageW(folder_box, WM_KEYDOWN, key, 1);
        EXPECT_TRUE(m_layer.PumpMessagesUntil([&] { return recorder.keys.size() > seen; }, 5000));
        m_layer.PumpMessagesUntil([] { return false; }, 100);  // what would follow
    };
    press(VK_RETURN);
    press(VK_ESCAPE);
    EXPECT_EQ(recorder.keys, (std::vector<VirtualKey>{VirtualKey::kReturn, VirtualKey::kEscape}));
    EXPECT_TRUE(recorder.commands.empty()) << "dropped keys press no button";

    recorder.drop_esc = false;  // let through, Esc is the dialog's IDCANCEL
    press(VK_ESCAPE);
    EXPECT_EQ(recorder.commands, (std::vector<int>{IDCANCEL}));

    recorder.commands.clear();
    ::SendMessageW(dialog, WM_CLOSE, 0, 0);
    ::SendMessageW(dialog, WM_SYSCOMMAND, res::IDM_ABOUTBOX, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(res::IDC_SEARCH, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, res::IDC_SEARCH)));
    EXPECT_EQ(recorder.commands, (std::vector<int>{IDCANCEL, res::IDC_SEARCH}));
    EXPECT_EQ(recorder.sys_commands, (std::vector<unsigned>{res::IDM_ABOUTBOX}));
    EXPECT_TRUE(::IsWindow(dialog)) << "the dialog code decides when it ends";
    ::DestroyWindow(dialog);
}

class MainDialogRunTest : public Win32WindowTest {
protected:
    void SetUp() override {
        m_dialog = m_layer.Open(res::IDD_MAIN, m_dlg);
        ASSERT_NE(m_dialog, nullptr);
        m_layer.AnswerMessageBoxesWith(
            [this](const std::wstring& text, const std::wstring& caption, UINT type) {
                m_messages.push_back(text);
                EXPECT_EQ(caption, L"KORVEL");
                EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
            });
    }
    void TearDown() override {
        if (m_dialog != nullptr) {
            ::DestroyWindow(m_dialog);
        }
    }

    // Clicks button `id` and lets the loop run until the command's run ends.
    void Click(int id) {
        ::SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_dialog, id)));
        ASSERT_TRUE(m_layer.PumpMessagesUntil([this] { return !m_dlg.IsRunning(); }, kRunTimeoutMs))
            << "the run did not end";
    }

    std::wstring Shown(int id) const { return TextOf(::GetDlgItem(m_dialog, id)); }

    TempTree m_tree;
    CListerDlg m_dlg{m_layer};
    HWND m_dialog = nullptr;
    std::vector<std::wstring> m_messages;
};

TEST_F(MainDialogRunTest, SearchListAndSaveOnARealTree) {
    // 譜面/Song/a.bms, and Top/b.bms without genre and artist.
    m_tree.File("\xE8\xAD\x9C\xE9\x9D\xA2/Song/a.bms",
                "#GENRE Pop\r\n#TITLE a\r\n#PLAYLEVEL 3\r\n#ARTIST Ann\r\n");
    m_tree.File("Top/b.bms", "#TITLE b\r\n#PLAYLEVEL 1\r\n");
    ::SetWindowTextW(::GetDlgItem(m_dialog, res::IDC_FOLDER), ToNative(m_tree.root()).c_str());

    Click(res::IDC_SEARCH);
    EXPECT_EQ(Shown(res::IDC_SEARCHRESULT), L"検索ファイル　：　2");
    EXPECT_EQ(m_layer.GetControlText(res::IDC_SEARCHRESULT), testing::kSearchLabel + "2");
    EXPECT_EQ(Shown(res::IDC_SEARCH), L"検索") << "the button's caption is back";
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_dialog, res::IDC_SAVE))) << "no page yet";

    Click(res::IDC_MAKELIST);
    EXPECT_EQ(Shown(res::IDC_ANALYSIS), L"解析エラー　　：　2") << "b.bms lacks two fields";
    ASSERT_FALSE(korvel::testing::ListedPage(m_dlg).empty());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_dialog, res::IDC_SAVE)));

    wchar_t working_before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, working_before);
    const std::string saved = m_tree.Path("\xE8\xAD\x9C\xE9\x9D\xA2.html");  // 譜面.html
    m_layer.AnswerSaveChooserWith([&](OPENFILENAMEW& chooser) {
        // The name offered is the searched folder's own.
        EXPECT_EQ(std::wstring(chooser.lpstrFile),
                  std::filesystem::path(m_tree.root()).filename().wstring());
        EXPECT_EQ(std::wstring(chooser.lpstrDefExt), L"html");
        EXPECT_EQ(chooser.nFilterIndex, 1u);
        // The five choices, each piece ended by NUL and the list by another;
        // the html choice lists both of its extensions.
        static const wchar_t kFilter[] =
            L"htmlﾌｧｲﾙ(*.html,*.htm)\0*.html;*.htm\0txtﾌｧｲﾙ(*.txt)\0*.txt\0全てのﾌｧｲﾙ(*.*)\0*.*\0"
            L"CSVﾌｧｲﾙ(*.csv)\0*.csv\0JSONﾌｧｲﾙ(*.json)\0*.json\0";
        std::size_t length = 0;
        while (chooser.lpstrFilter[length] != L'\0' || chooser.lpstrFilter[length + 1] != L'\0') {
            ++length;
        }
        EXPECT_EQ(std::wstring(chooser.lpstrFilter, length + 2),
                  std::wstring(kFilter, std::size(kFilter)));
        EXPECT_NE(chooser.Flags & OFN_OVERWRITEPROMPT, 0u);
        EXPECT_NE(chooser.Flags & OFN_HIDEREADONLY, 0u);
        EXPECT_NE(chooser.Flags & OFN_NOCHANGEDIR, 0u);
        EXPECT_EQ(chooser.hwndOwner, m_dialog);
        return ToNative(saved);
    });
    Click(res::IDC_SAVE);
    EXPECT_EQ(testing::ReadWholeFile(saved), korvel::testing::ListedPage(m_dlg));
    EXPECT_EQ(Shown(res::IDC_OUTFILE), ToNative(saved));
    wchar_t working_after[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, working_after);
    EXPECT_EQ(std::wstring(working_after), std::wstring(working_before));
    EXPECT_TRUE(m_messages.empty());

    // The user picks CSV (the chooser counts from 1): the rows as CSV.
    const std::string csv = m_tree.Path("list.csv");
    m_layer.AnswerSaveChooserWith([&](OPENFILENAMEW& chooser) {
        chooser.nFilterIndex = 4;
        return ToNative(csv);
    });
    Click(res::IDC_SAVE);
    EXPECT_EQ(testing::ReadWholeFile(csv).rfind("\xEF\xBB\xBFjuke,path,", 0), 0u);
}

TEST_F(MainDialogRunTest, AMissingFolderShowsTheStopBoxAndTheChooserFillsTheBox) {
    const std::string missing = m_tree.Path("missing");
    ::SetWindowTextW(::GetDlgItem(m_dialog, res::IDC_FOLDER), ToNative(missing).c_str());
    Click(res::IDC_SEARCH);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], ToNative(missing) + L" が見つかりません。");
    EXPECT_EQ(Shown(res::IDC_SEARCHRESULT), L"");

    std::vector<std::wstring> titles;
    m_layer.AnswerFolderChooserWith([&](const std::wstring& title) {
        titles.push_back(title);
        return ToNative(m_tree.Path("\xE8\xAD\x9C\xE9\x9D\xA2"));  // 譜面
    });
    Click(res::IDC_BROWSE);
    EXPECT_EQ(titles, std::vector<std::wstring>{L"フォルダの選択"});
    EXPECT_EQ(Shown(res::IDC_FOLDER), ToNative(m_tree.Path("\xE8\xAD\x9C\xE9\x9D\xA2")));
}

}  // namespace
}  // namespace korvel::ui
