// The window's settings on Windows: values of the registry key
// HKEY_CURRENT_USER\Software\KORVEL, paths as strings (REG_SZ), numbers as
// REG_DWORD. The uninstaller removes the key.
#pragma once

#include "window_layer.h"

namespace korvel::ui {

class Win32SettingsStore : public SettingsStore {
public:
    std::optional<fs::NativeString> ReadPath(const char* key) const override;
    void WritePath(const char* key, const fs::NativeString& path) override;
    std::optional<int> ReadNumber(const char* key) const override;
    void WriteNumber(const char* key, int value) override;
};

}  // namespace korvel::ui
