// The main of the Qt tests: a QApplication around the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace {

// The application exists only while tests run, not while they are listed.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "korvel_qt_test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// Each test starts with no settings kept by the window of the one before.
class ForgetWindowSettings : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KORVEL"),
                  QStringLiteral("korvel"))
            .clear();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // No display is needed: the widgets are drawn offscreen, unless the one
    // who runs the tests asks for another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The window's settings go to a test folder, never the user's own; and
    // to one of this process's own, since ctest runs tests side by side and
    // each would otherwise start from what another's window just kept.
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWindowSettings);
    return RUN_ALL_TESTS();
}
