#include "shell_open.h"

#include <shellapi.h>

#include <cstdint>
#include <string>

namespace korvel::ui {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) {
        return false;
    }
    for (std::size_t i = 0; i < start.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != start[i]) {
            return false;
        }
    }
    return true;
}

// ShellExecuteW's result is a number dressed as a handle: above 32 it
// started something.
bool Started(HINSTANCE result) {
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
    std::size_t scheme = 0;
    if (StartsWithIgnoringCase(address, "http://")) {
        scheme = 7;
    } else if (StartsWithIgnoringCase(address, "https://")) {
        scheme = 8;
    } else {
        return false;
    }
    if (address.size() == scheme) {
        return false;
    }
    for (const char c : address) {
        if (c <= ' ' || c > '~' || c == '"') {
            return false;
        }
    }
    return true;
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
