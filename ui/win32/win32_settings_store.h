// The window's settings on Windows: values of the registry key
// HKEY_CURRENT_USER\Software\KORVEL, paths as strings (REG_SZ), numbers as
// REG_DWORD. The uninstaller removes the key.
#pragma once

#include <string>
#include <utility>

#include "window_layer.h"

namespace korvel::ui {

class Win32SettingsStore : public SettingsStore {
public:
    // The key below HKEY_CURRENT_USER the values are kept under.
    explicit Win32SettingsStore(std::wstring key = L"Software\\KORVEL") : m_key(std::move(key)) {}

    std::optional<fs::NativeString> ReadPath(const char* key) const override;
    void WritePath(const char* key, const fs::NativeString& path) override;
    std::optional<int> ReadNumber(const char* key) const override;
    void WriteNumber(const char* key, int value) override;

private:
    std::wstring m_key;
};

}  // namespace korvel::ui
