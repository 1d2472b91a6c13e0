/*
 * Keeps settings as values of one registry key under HKEY_CURRENT_USER, going to the registry on
 * every call and caching nothing. A read gives nullopt when the value is missing, has another type
 * or does not fit the result. A write drops the registry's answer, so its caller hears of no
 * failure.
 */
#include "win32_settings_store.h"

#include <string>

#include "win32_headers.h"

namespace korvel::ui {

namespace {

// Widens char by char, which is right for ASCII keys only.
std::wstring ValueName(const char* key) {
    const std::string ascii(key);
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

std::optional<fs::NativeString> Win32SettingsStore::ReadPath(const char* key) const {
    const std::wstring name = ValueName(key);
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                       nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size counts bytes with the ending NUL: "C:\a" gives 10, so 10 / 2 + 1 = 6 units. A value
    // that outgrew this in between fails the second call.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                       value.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Cuts the ending NUL and the spare unit.
    value.resize(value.find(L'\0'));
    return value;
}

void Win32SettingsStore::WritePath(const char* key, const fs::NativeString& path) {
    // A setting not kept costs the next start a default, never this run.
    ::RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), ValueName(key).c_str(), REG_SZ,
                      path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

// Gives back 0 to 2147483647. A negative number is stored above that range, -1 as 0xFFFFFFFF, and
// reads as nullopt.
std::optional<int> Win32SettingsStore::ReadNumber(const char* key) const {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), ValueName(key).c_str(), RRF_RT_REG_DWORD,
                       nullptr, &value, &bytes) != ERROR_SUCCESS ||
        value > 0x7FFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void Win32SettingsStore::WriteNumber(const char* key, int value) {
    const DWORD number = static_cast<DWORD>(value);
    ::RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), ValueName(key).c_str(), REG_DWORD, &number,
                      sizeof number);
}

}  // namespace korvel::ui
