/*
 * Puts UTF-8 text on the Windows clipboard as null-terminated UTF-16 in movable global memory,
 * after converting its line ends.
 */
#include "clipboard.h"

#include <cstring>

#include "text/utf16.h"

namespace korvel::ui {

std::wstring ClipboardText(std::string_view text) {
    const std::wstring wide = win32::WideFromUtf8(text);
    std::wstring lines;
    lines.reserve(wide.size() + wide.size() / 16);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // "a\nb\r\nc" becomes "a\r\nb\r\nc"; the test for i == 0 keeps the look back inside the
        // string.
        if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) {
            lines += L'\r';
        }
        lines += wide[i];
    }
    return lines;
}

bool PutOnClipboard(HWND owner, std::string_view text) {
    const std::wstring lines = ClipboardText(text);
    // One more for the terminating null, which CF_UNICODETEXT needs and c_str() supplies.
    const std::size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return false;
    }
    void* const target = ::GlobalLock(memory);
    if (target == nullptr) {
        ::GlobalFree(memory);
        return false;
    }
    std::memcpy(target, lines.c_str(), bytes);
    ::GlobalUnlock(memory);
    // Opened only once the copy is ready, so a failed allocation leaves the old contents in place.
    if (!::OpenClipboard(owner)) {
        ::GlobalFree(memory);
        return false;
    }
    ::EmptyClipboard();
    // The clipboard owns the memory once it takes it.
    const bool taken = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    if (!taken) {
        ::GlobalFree(memory);
    }
    return taken;
}

}  // namespace korvel::ui
