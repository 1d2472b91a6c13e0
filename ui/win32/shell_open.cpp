#include "shell_open.h"

#include <shellapi.h>

#include <cstdint>
#include <string>

#include "tables_address.h"

namespace korvel::ui {

namespace {

// ShellExecuteW's result is a number dressed as a handle: above 32 it
// started something.
bool Started(HINSTANCE result) {
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
    // The table window's own rule, and no quote: ShellExecuteW may hand
    // the address on inside one.
    return IsOpenableAddress(std::string(address)) && address.find('"') == std::string_view::npos;
}

bool OpenFolderInShell(HWND owner, const fs::NativeString& folder) {
    // Only a folder: "open" on a file would start whatever it is.
    const DWORD attributes =
        folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    return Started(
        ::ShellExecuteW(owner, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

bool OpenAddressInShell(HWND owner, std::string_view address) {
    if (!IsWebAddress(address)) {
        return false;
    }
    const std::wstring wide(address.begin(), address.end());  // ASCII, checked above
    return Started(::ShellExecuteW(owner, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

}  // namespace korvel::ui
