// The window's settings on Linux: Qt's settings file of the user
// (~/.config/KORVEL/korvel.ini). Paths are kept as their bytes, so a name
// that is not UTF-8 comes back as it was.
#pragma once

#include <QSettings>

#include "window_layer.h"

namespace korvel::ui {

class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();

    std::optional<fs::NativeString> ReadPath(const char* key) const override;
    void WritePath(const char* key, const fs::NativeString& path) override;
    std::optional<int> ReadNumber(const char* key) const override;
    void WriteNumber(const char* key, int value) override;

private:
    QSettings m_settings;
};

}  // namespace korvel::ui
