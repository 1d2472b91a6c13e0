// Resource ids of the program: dialogs, controls, strings, icons and commands.
// The dialog code and the window layer name resources only through these.
#pragma once

// Standard command ids of dialog buttons. They are macros because the Windows
// headers define them as such, with the same values; a second definition
// with the same tokens is no conflict.
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

namespace korvel::res {

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_CATALOG = 103;  // the list, shown
inline constexpr int IDD_TABLES = 104;   // the collection against a difficulty table

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;

// Icons.
inline constexpr int IDR_MAINFRAME = 128;

// Id of a control that is never addressed (group boxes, labels).
inline constexpr int IDC_STATIC = -1;

// Controls of the main dialog.
inline constexpr int IDC_BROWSE = 1000;
inline constexpr int IDC_SAVE = 1001;
inline constexpr int IDC_FOLDER = 1002;
inline constexpr int IDC_OUTFILE = 1003;
inline constexpr int IDC_SEARCH = 1004;
inline constexpr int IDC_SEARCHRESULT = 1005;
inline constexpr int IDC_MAKELIST = 1006;
inline constexpr int IDC_ANALYSIS = 1007;
inline constexpr int IDC_SUBFOLDERS = 1008;
inline constexpr int IDC_SHOWCLEAR = 1009;
inline constexpr int IDC_BYJUKE = 1010;
inline constexpr int IDC_ALLFORMATS = 1011;
inline constexpr int IDC_SHOWLIST = 1012;    // opens the list window
inline constexpr int IDC_SHOWTABLES = 1013;  // opens the table window

// Controls of the list window.
inline constexpr int IDC_FILTER = 1100;   // the filter's text
inline constexpr int IDC_KEYMODE = 1101;  // the filter's key mode
inline constexpr int IDC_SHOWN = 1102;    // how many rows are shown, of how many
inline constexpr int IDC_LIST = 1103;     // the rows

// Controls of the table window.
inline constexpr int IDC_TABLEADDRESS =
    1200;                                     // the table's address or file, with those used before
inline constexpr int IDC_COMPARE = 1201;      // compares, or stops the comparison
inline constexpr int IDC_TABLESTATUS = 1202;  // progress, then the counts
inline constexpr int IDC_LEVELS = 1203;       // the table's levels and courses
inline constexpr int IDC_ENTRIES = 1204;      // the entries of the level chosen
inline constexpr int IDC_MISSINGONLY = 1205;  // shows the entries not owned alone

// System-menu command that opens the about box; the low four bits of a
// system command are the window system's own and are ignored.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

}  // namespace korvel::res
