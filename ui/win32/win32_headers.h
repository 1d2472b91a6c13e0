// The Windows headers as the window's Win32 side uses them.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The program's own resource ids (res/resource.h) and the window layer's
// LoadIcon have these names too.
#undef IDOK
#undef IDCANCEL
#undef LoadIcon
