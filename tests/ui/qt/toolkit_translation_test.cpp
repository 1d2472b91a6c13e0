// Qt's own texts in the window's language: the choosers as the window builds
// them, with Qt's Japanese translation installed as korvel's main installs it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>

#include "qt_window_layer.h"
#include "toolkit_translation.h"

namespace korvel {
namespace {

// Where Debian's qt6-translations-l10n puts Qt's Japanese texts.
bool JapaneseIsInstalled() {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                             QStringLiteral("/qtbase_ja.qm"));
}

// The texts a chooser shows on its buttons and labels.
struct Shown {
    QStringList buttons;
    QStringList labels;
};

Shown ShownBy(const QFileDialog& chooser) {
    Shown shown;
    for (const auto* box : chooser.findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : box->buttons()) {
            shown.buttons.push_back(button->text());
        }
    }
    for (const QLabel* label : chooser.findChildren<QLabel*>()) {
        shown.labels.push_back(label->text());
    }
    return shown;
}

TEST(QtTranslationTest, ChoosersSpeakJapanese) {
    if (!JapaneseIsInstalled()) {
        GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    }
    ui::InstallToolkitTranslation(*QCoreApplication::instance());
    ui::QtWindowLayer layer;
    Shown shown;
    layer.AnswerFileDialogsWith([&](QFileDialog& chooser) -> std::optional<QString> {
        shown = ShownBy(chooser);
        return std::nullopt;
    });

    layer.ChooseSavePath(ui::SaveChooserSettings{});
    EXPECT_EQ(shown.buttons,
              QStringList({QStringLiteral("保存(&S)"), QStringLiteral("キャンセル")}));
    EXPECT_TRUE(shown.labels.contains(QStringLiteral("ファイル名(&N):")))
        << shown.labels.join(' ').toStdString();
    EXPECT_TRUE(shown.labels.contains(QStringLiteral("ファイルの種類:")))
        << shown.labels.join(' ').toStdString();

    layer.ChooseFolder(Text("folder"));
    EXPECT_EQ(shown.buttons,
              QStringList({QStringLiteral("選択(&C)"), QStringLiteral("キャンセル")}));
}

}  // namespace
}  // namespace korvel
