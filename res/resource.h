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

// System-menu command that opens the about box; the low four bits of a
// system command are the window system's own and are ignored.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

}  // namespace korvel::res
