// The window's settings in the registry: what is written comes back, a path
// in any script whole; a value of another type, or a number too large for
// one, is none.
#include "win32_settings_store.h"

#include <gtest/gtest.h>

#include "win32_headers.h"

namespace korvel::ui {
namespace {

constexpr const wchar_t* kKey = L"Software\\KORVEL store tests";

TEST(Win32SettingsStoreTest, KeepsPathsAndNumbersAndPassesOverTheDamaged) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    const std::wstring path = L"C:\\BMS\\\u8b5c\u9762\\\ud55c\uad6d\uc5b4";  // 譜面, 한국어
    {
        Win32SettingsStore store(kKey);
        EXPECT_EQ(store.ReadPath("folder"), std::nullopt);
        EXPECT_EQ(store.ReadNumber("save_type"), std::nullopt);
        store.WritePath("folder", path);
        store.WriteNumber("save_type", 3);
    }
    const DWORD huge = 0x80000000u;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"by_juke", REG_DWORD, &huge, sizeof huge);
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"subfolders", REG_SZ, L"1", 2 * sizeof(wchar_t));
    const DWORD number = 1;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"save_folder", REG_DWORD, &number, sizeof number);

    const Win32SettingsStore next_start(kKey);
    EXPECT_EQ(next_start.ReadPath("folder"), path);
    EXPECT_EQ(next_start.ReadNumber("save_type"), 3);
    EXPECT_EQ(next_start.ReadNumber("by_juke"), std::nullopt);
    EXPECT_EQ(next_start.ReadNumber("subfolders"), std::nullopt);
    EXPECT_EQ(next_start.ReadPath("save_folder"), std::nullopt);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

}  // namespace
}  // namespace korvel::ui
