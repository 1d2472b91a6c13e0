// korvel.exe: the window of the chart list maker on Windows. `korvel FOLDER`
// (the Explorer's folder verb among others) opens on FOLDER, searched and
// listed at once.
#include "win32_headers.h"  // first: the headers below need windows.h

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <optional>

#include "fs/file_system.h"
#include "lister_app.h"
#include "win32_window_layer.h"

namespace {

// The first argument of the wide command line, as the system splits it (a
// quoted folder with blanks is one argument); nothing where there is none.
std::optional<korvel::fs::NativeString> StartFolder() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return std::nullopt;
    }
    std::optional<korvel::fs::NativeString> folder;
    if (count > 1 && arguments[1][0] != L'\0') {
        folder = korvel::fs::NativeString(arguments[1]);
        // The Explorer passes a drive's root as "D:\" in quotes, whose "\""
        // the splitting reads as a quote: no folder name holds one.
        if (folder->back() == L'"') {
            folder->back() = L'\\';
        }
    }
    ::LocalFree(arguments);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
    // The folder chooser is a COM object, run on this thread.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    {
        korvel::ui::Win32WindowLayer layer(instance);
        korvel::ui::CListerApp the_app(layer, StartFolder());
        the_app.InitInstance();
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return 0;
}
