// The window's settings on Linux through Qt's settings file: what is
// written comes back, a path as its very bytes; what a hand or a fault
// left in the file that is not a number is none.
#include "qt_settings_store.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>

namespace korvel::ui {
namespace {

TEST(QtSettingsStoreTest, KeepsPathsAsBytesAndNumbersAndPassesOverTheDamaged) {
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KORVEL"),
                   QStringLiteral("korvel"));
    file.clear();
    file.setValue(QStringLiteral("subfolders"), QStringLiteral("yes"));
    file.setValue(QStringLiteral("folder"), QStringLiteral("/home/p/\u8b5c\u9762"));
    file.sync();
    {
        const QtSettingsStore store;
        EXPECT_EQ(store.ReadNumber("subfolders"), std::nullopt);
        EXPECT_EQ(store.ReadNumber("missing"), std::nullopt);
        EXPECT_EQ(store.ReadPath("missing"), std::nullopt);
        // Text typed into the file is taken as UTF-8, as names are.
        EXPECT_EQ(store.ReadPath("folder"), fs::NativeString("/home/p/\xe8\xad\x9c\xe9\x9d\xa2"));
    }
    const fs::NativeString raw = "/home/p/\x95\x88\x96\xca\xff";  // Shift_JIS bytes, no UTF-8
    {
        QtSettingsStore store;
        store.WritePath("folder", raw);
        store.WriteNumber("save_type", 3);
    }
    const QtSettingsStore next_start;
    EXPECT_EQ(next_start.ReadPath("folder"), raw);
    EXPECT_EQ(next_start.ReadNumber("save_type"), 3);
    file.clear();
}

}  // namespace
}  // namespace korvel::ui
