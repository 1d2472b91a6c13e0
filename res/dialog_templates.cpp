/*
 * Builds four dialogs as constant data and hands one out by its id. The lookup picks a builder
 * function, whose static template is filled on the first call and reused from then on, so a dialog
 * nobody asks for is not built. Texts are views of string literals and stay valid as long as the
 * templates. The initializers are positional: values must keep the field order of DialogTemplate
 * and ControlTemplate, and omitted trailing fields take their defaults.
 */
#include "dialog_templates.h"

#include "korvel_version.h"
#include "resource.h"

namespace korvel::res {

namespace {

// Dialog units derive from the font, so a change here rescales all four dialogs.
constexpr std::string_view kDialogFont = "ＭＳ Ｐゴシック";

// Controls stand in tab order, not screen order: the browse button precedes the folder box to its
// left. The three true values are minimize_box, system_menu and in_taskbar; resizable is left out
// and so false, which is why no control gives follow flags.
const DialogTemplate& MainDialog() {
    static const DialogTemplate dialog{
        IDD_MAIN,
        "KORVEL",
        kDialogFont,
        9,
        263,
        233,
        true,
        true,
        true,
        {
            {IDC_BROWSE, ControlKind::kPushButton, "参照", {203, 17, 39, 16}},
            {IDC_SEARCH, ControlKind::kPushButton, "検索", {203, 58, 39, 16}},
            {IDC_SUBFOLDERS, ControlKind::kAutoCheckBox, "サブフォルダも検索", {21, 79, 83, 12}},
            {IDC_SHOWCLEAR, ControlKind::kAutoCheckBox, "クリアかどうか表示", {109, 79, 83, 12}},
            {IDC_FOLDER, ControlKind::kEdit, "", {21, 21, 167, 12}},
            {IDC_SEARCHRESULT, ControlKind::kEdit, "", {21, 62, 167, 12}},
            {IDC_STATIC, ControlKind::kGroupBox, "検索フォルダ", {7, 7, 249, 33}},
            {IDC_STATIC, ControlKind::kGroupBox, "検索結果", {7, 46, 249, 65}},
            {IDC_BYJUKE, ControlKind::kAutoCheckBox, "ジューク別に分けて表示", {21, 95, 83, 12}},
            {IDC_ALLFORMATS, ControlKind::kAutoCheckBox, "BME/BML/PMSも検索", {109, 95, 83, 12}},
            {IDC_MAKELIST, ControlKind::kPushButton, "リスト作成", {203, 131, 39, 16}},
            {IDC_SAVE, ControlKind::kPushButton, "保存", {203, 169, 39, 16}},
            {IDC_ANALYSIS, ControlKind::kEdit, "", {21, 135, 167, 12}},
            {IDC_OUTFILE, ControlKind::kEdit, "", {21, 173, 167, 12}},
            {IDC_STATIC, ControlKind::kGroupBox, "解析結果", {7, 119, 248, 33}},
            {IDC_STATIC, ControlKind::kGroupBox, "出力ファイル", {7, 159, 248, 33}},
            {IDC_SHOWLIST, ControlKind::kPushButton, "一覧", {21, 209, 60, 16}},
            {IDC_SHOWTABLES, ControlKind::kPushButton, "難易度表", {89, 209, 60, 16}},
            {IDC_STATIC, ControlKind::kGroupBox, "表示", {7, 198, 248, 30}},
        },
    };
    return dialog;
}

// The follow flags keep the 7-unit margins as the window grows: 100 units wider, the grid goes
// from 466 to 566 and the close button's x from 423 to 523. The 0 before each flag fills image, so
// that the flag lands in follow.
const DialogTemplate& CatalogWindow() {
    static const DialogTemplate dialog{
        IDD_CATALOG,
        "一覧 - KORVEL",
        kDialogFont,
        9,
        480,
        300,
        true,
        true,
        false,
        {
            {IDC_STATIC, ControlKind::kLabel, "絞り込み", {7, 9, 34, 8}},
            {IDC_FILTER, ControlKind::kEdit, "", {43, 7, 150, 12}},
            {IDC_STATIC, ControlKind::kLabel, "キー", {201, 9, 18, 8}},
            {IDC_KEYMODE, ControlKind::kDropList, "", {221, 7, 60, 120}},
            {IDC_SHOWN, ControlKind::kLabel, "", {289, 9, 184, 8}, 0, kGrowWidth},
            {IDC_LIST, ControlKind::kGrid, "", {7, 24, 466, 250}, 0, kGrowWidth | kGrowHeight},
            {IDCANCEL,
             ControlKind::kPushButton,
             "閉じる",
             {423, 279, 50, 14},
             0,
             kMoveRight | kMoveDown},
        },
        true,
    };
    return dialog;
}

// Of the two grids only the entries widen, so the 6-unit gap between them (7 + 130 = 137 to 143)
// stays. The compare button moves right by what the address box gains, or the box would grow over
// it.
const DialogTemplate& TablesWindow() {
    static const DialogTemplate dialog{
        IDD_TABLES,
        "難易度表 - KORVEL",
        kDialogFont,
        9,
        480,
        300,
        true,
        true,
        false,
        {
            {IDC_STATIC, ControlKind::kLabel, "難易度表", {7, 9, 34, 8}},
            {IDC_TABLEADDRESS, ControlKind::kEditCombo, "", {43, 7, 372, 120}, 0, kGrowWidth},
            {IDC_COMPARE, ControlKind::kDefPushButton, "比較", {423, 6, 50, 14}, 0, kMoveRight},
            {IDC_TABLESTATUS, ControlKind::kLabel, "", {7, 25, 466, 8}, 0, kGrowWidth},
            {IDC_LEVELS, ControlKind::kGrid, "", {7, 37, 130, 237}, 0, kGrowHeight},
            {IDC_ENTRIES, ControlKind::kGrid, "", {143, 37, 330, 237}, 0, kGrowWidth | kGrowHeight},
            {IDC_MISSINGONLY,
             ControlKind::kAutoCheckBox,
             "持っていない譜面だけ",
             {7, 280, 120, 12},
             0,
             kMoveDown},
            {IDCANCEL,
             ControlKind::kPushButton,
             "閉じる",
             {423, 279, 50, 14},
             0,
             kMoveRight | kMoveDown},
        },
        true,
    };
    return dialog;
}

// The icon's fifth value is its image id. The version text is joined at compile time, so
// KORVEL_VERSION must be a string literal.
const DialogTemplate& AboutBox() {
    static const DialogTemplate dialog{
        IDD_ABOUTBOX,
        "ﾊﾞｰｼﾞｮﾝ情報 KORVEL",
        kDialogFont,
        9,
        217,
        55,
        false,
        true,
        false,
        {
            {IDC_STATIC, ControlKind::kIcon, "", {11, 17, 20, 20}, IDR_MAINFRAME},
            {IDC_STATIC, ControlKind::kLabel, "KORVEL Version " KORVEL_VERSION, {40, 10, 119, 8}},
            {IDOK, ControlKind::kDefPushButton, "OK", {178, 7, 32, 14}},
        },
    };
    return dialog;
}

}  // namespace

// The result points to static data: callers must not delete it, and the same id gives the same
// pointer each time.
const DialogTemplate* FindDialogTemplate(int id) {
    switch (id) {
        case IDD_MAIN:
            return &MainDialog();
        case IDD_ABOUTBOX:
            return &AboutBox();
        case IDD_CATALOG:
            return &CatalogWindow();
        case IDD_TABLES:
            return &TablesWindow();
        default:
            return nullptr;
    }
}

}  // namespace korvel::res
