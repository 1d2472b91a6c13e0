// korvel.exe: the window of the chart list maker on Windows.
#include "win32_headers.h"  // first: the headers below need windows.h

#include <commctrl.h>
#include <objbase.h>

#include "lister_app.h"
#include "win32_window_layer.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
    // The folder chooser is a COM object, run on this thread.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    {
        korvel::ui::Win32WindowLayer layer(instance);
        korvel::ui::CListerApp the_app(layer);
        the_app.InitInstance();
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return 0;
}
