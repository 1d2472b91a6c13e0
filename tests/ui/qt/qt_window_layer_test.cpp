// The Qt window layer's wiring, on the offscreen platform: buttons, keys,
// choosers, the stop box, the about entry and the layout of the templates.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "file_bytes.h"
#include "listed_page.h"
#include "lister_dlg.h"
#include "qt_dialog.h"
#include "qt_window_layer.h"
#include "resource.h"
#include "shared_texts.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using testing::TempTree;
namespace res = korvel::res;

// Opens the main window through the Qt window layer, drives it with synthetic mouse and key
// events, and reads the outcome from the controls, the dialog code's state and the files written.
// Choosers and message boxes are answered by callbacks the fixture installs, while the about box
// runs its real modal loop and is closed from a timer. Searches and list runs go on beside the
// event loop, so a test waits for a run to end before it reads the boxes or the page. The long-run
// tests hold the run's thread at a chosen chart through a gate it shares with the test.
const std::string kFumenUtf8 = "\xe8\xad\x9c\xe9\x9d\xa2";  // 譜面

// Paths and names are UTF-8 strings on the test's side and QString in the widgets; this decodes
// the one into the other, so both sides of a comparison have the same form.
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The Qt layer, with the beep counted instead of sounded.
class CountingLayer : public ui::QtWindowLayer {
public:
    // Stands in for the sound. Nothing sets the count back, so an expected number is the total
    // since the layer was made, not the beeps of the last step.
    void Beep() override { ++beeps; }
    int beeps = 0;
};

// Acts on the next modal box other than `main` as soon as it shows, from
// inside its modal loop; a box that stays open is hidden after a while so that
// no test waits forever.
class WhenBoxShows {
public:
    // The object has to exist before the step that opens the box, because that step does not
    // return until the box has closed. From then on the timers fire inside the box's own event
    // loop. Both callbacks hold `this`, so the object has to stay in place until the box is gone.
    WhenBoxShows(const QWidget* main, std::function<void(QDialog&)> act) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this, main, act = std::move(act)] {
            // Null as long as no modal widget is up; the poll then simply tries again 10 ms later.
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box != nullptr && box != main) {
                // Stopped before acting: `act` may process events itself, and a further tick would
                // act on the same box twice.
                m_poll.stop();
                acted = true;
                act(*box);
            }
        });
        m_poll.start();
        m_watchdog.setSingleShot(true);
        // Hiding a QDialog ends its exec loop, so the blocked test goes on. The flag tells this
        // forced end from a box that closed as it was told to.
        QObject::connect(&m_watchdog, &QTimer::timeout, [this, main] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != nullptr && box != main) {
                timed_out = true;
                box->hide();
            }
        });
        // The five seconds run from construction, not from the moment the box shows.
        m_watchdog.start(5000);
    }
    bool acted = false;
    bool timed_out = false;  // the box did not close when told to

private:
    // As members, both timers stop when the object is destroyed, so no callback can run afterwards
    // on a dead `this`.
    QTimer m_poll;
    QTimer m_watchdog;
};

// Gives a test its own folder tree, layer, dialog code and open window. Choosers take their result
// from m_answer and message boxes are written down, so a click that would open one of them returns
// without a person. Key and Click act on the window, WaitForTheRun lets a started run finish, and
// BoxText reads what came of it.
class QtWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // m_answer is looked up when a chooser opens, not here, so a test can change the answer
        // between two clicks. With no answer set the chooser counts as cancelled, but it is still
        // counted.
        m_layer.AnswerFileDialogsWith([this](QFileDialog& chooser) -> std::optional<QString> {
            ++m_choosers;
            return m_answer ? m_answer(chooser) : std::nullopt;
        });
        // Icon and text are added together, so the same index in both lists belongs to the same
        // box.
        m_layer.AnswerMessageBoxesWith([this](QMessageBox& box) {
            m_boxIcons.push_back(box.icon());
            m_boxTexts.push_back(box.text());
        });
        m_dialog = m_layer.Open(res::IDD_MAIN, m_dlg);
        // The lines after this use the window, so a failed open has to end the set-up here.
        ASSERT_NE(m_dialog, nullptr);
        m_dialog->show();
        m_dialog->activateWindow();
        // Key presses are sent to the window and go on to its focus widget, which needs an active
        // window; a test begun earlier could lose its first keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    // Controls carry the object name "id" plus their number, so id 1 is looked up as "id1". The
    // class is part of the search: a control of another class is reported as missing.
    template <class Widget>
    Widget* Find(int id) const {
        auto* widget = m_dialog->findChild<Widget*>(QStringLiteral("id%1").arg(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    QString BoxText(int id) const { return Find<QLineEdit>(id)->text(); }
    // A key as the window system delivers it: to the window, for the focus.
    void Key(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        focus->setFocus();
        QTest::keyClick(m_dialog->windowHandle(), key, modifiers);
    }
    // A real press and release, so a disabled button does nothing, just as under a user's mouse.
    // Asking for QAbstractButton covers push buttons and check boxes alike.
    void Click(int id) const { QTest::mouseClick(Find<QAbstractButton>(id), Qt::LeftButton); }
    // Waits until the search or list run under way has finished.
    void WaitForTheRun() const {
        // qWaitFor processes events while it waits, which lets the window take in what the run
        // reports. It returns at once if no run is under way, and after 10 seconds it gives up and
        // the check fails.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_dlg.IsRunning(); }, 10000));
    }

    // Answers the next chooser; nothing cancels it.
    std::function<std::optional<QString>(QFileDialog&)> m_answer;
    // Counts the choosers opened, the cancelled ones included.
    int m_choosers = 0;
    std::vector<QMessageBox::Icon> m_boxIcons;
    std::vector<QString> m_boxTexts;

    TempTree m_tree;
    // The order of the members matters: m_dlg is built from the layer, and the window was opened
    // with both. Members are destroyed in reverse, so the window goes first, then the dialog code,
    // then the layer, then the folder tree.
    CountingLayer m_layer;
    ui::CListerDlg m_dlg{m_layer};
    std::unique_ptr<ui::QtDialog> m_dialog;
};

// Follows one chart through the whole window: the chooser fills the folder box, the search finds
// one file, the list run makes the page, and the save writes it.
TEST_F(QtWindowTest, EachButtonRunsItsCommand) {
    // A Japanese folder name goes from the chooser through the box to the search.
    m_tree.File(kFumenUtf8 + "/Top/a.bms", "#TITLE \x83\x5c\x83\x74\x83\x67\r\n");  // ソフト
    const std::string folder = m_tree.Path(kFumenUtf8);
    m_answer = [&](QFileDialog&) { return Q(folder); };
    Click(res::IDC_BROWSE);
    EXPECT_EQ(BoxText(res::IDC_FOLDER), Q(folder));

    Click(res::IDC_SEARCH);
    WaitForTheRun();
    EXPECT_EQ(BoxText(res::IDC_SEARCHRESULT), QStringLiteral("検索ファイル　：　1"));
    // One beep for the search. The count runs on, so the end of the list run brings it to 2 below.
    EXPECT_EQ(m_layer.beeps, 1);

    Click(res::IDC_MAKELIST);
    WaitForTheRun();
    EXPECT_EQ(BoxText(res::IDC_ANALYSIS), QStringLiteral("解析エラー　　：　3"));
    // The title is found in the page as the same Shift_JIS bytes that stand in the chart file.
    EXPECT_NE(testing::ListedPage(m_dlg).find("\x83\x5c\x83\x74\x83\x67"), Text::npos);
    EXPECT_EQ(m_layer.beeps, 2);

    const std::string page = m_tree.Path(kFumenUtf8 + ".html");
    // Replaces the folder answer from above, since folder and save choosers share the one
    // callback.
    m_answer = [&](QFileDialog&) { return Q(page); };
    Click(res::IDC_SAVE);
    // The saved file has to equal the listed page byte for byte.
    EXPECT_EQ(testing::ReadWholeFile(page), testing::ListedPage(m_dlg));
    EXPECT_EQ(BoxText(res::IDC_OUTFILE), Q(page));

    // Ticking the subfolder box turns off the two options that the next lines check.
    Click(res::IDC_SUBFOLDERS);
    EXPECT_TRUE(Find<QCheckBox>(res::IDC_SUBFOLDERS)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(res::IDC_SHOWCLEAR)->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(res::IDC_BYJUKE)->isEnabled());
    EXPECT_TRUE(m_boxTexts.empty());
    // Null means that any wait cursor set during the runs has been taken back as often as it was
    // set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Presses Enter in three ways, and the check on the two flags comes first because they are what
// would let the key reach a button.
TEST_F(QtWindowTest, EnterInTheFolderBoxBeepsAndPressesNothing) {
    // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter would then
    // press one of them. Both flags therefore have to be off on all the push buttons of the
    // window.
    for (QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    QLineEdit* folder = Find<QLineEdit>(res::IDC_FOLDER);
    folder->setFocus();
    // The text comes in one key event without a key code, since no single Qt key stands for these
    // characters.
    QTest::sendKeyEvent(QTest::Click, folder, Qt::Key_unknown, QStringLiteral("譜面"),
                        Qt::NoModifier);
    ASSERT_EQ(folder->text(), QStringLiteral("譜面"));

    Key(folder, Qt::Key_Return);
    Key(folder, Qt::Key_Enter, Qt::KeypadModifier);
    Key(Find<QPushButton>(res::IDC_SEARCH), Qt::Key_Return);
    // One beep for each of the three presses: Return and keypad Enter in the folder box, and
    // Return with the focus on the search button, which does not press that button either.
    EXPECT_EQ(m_layer.beeps, 3);
    EXPECT_TRUE(m_dialog->isVisible());
    // Still QDialog's starting value; a close through the close box would have left IDCANCEL here.
    EXPECT_EQ(m_dialog->result(), 0);
    EXPECT_EQ(m_choosers, 0);                              // not 参照
    EXPECT_EQ(BoxText(res::IDC_SEARCHRESULT), QString());  // not 検索
    EXPECT_EQ(folder->text(), QStringLiteral("譜面"));
}

// A QDialog closes on Esc by itself, so the window has to keep the key from it. The key is tried
// from an edit box, a push button and a check box, and unlike Enter it gives no beep.
TEST_F(QtWindowTest, EscClosesNothingAndTheCloseBoxEndsTheDialog) {
    Key(Find<QLineEdit>(res::IDC_FOLDER), Qt::Key_Escape);
    Key(Find<QPushButton>(res::IDC_SAVE), Qt::Key_Escape);
    Key(Find<QCheckBox>(res::IDC_BYJUKE), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_layer.beeps, 0);

    // close() takes the same way as the window's close box and ends the dialog with IDCANCEL.
    m_dialog->close();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), IDCANCEL);
}

// Looks at the chooser from inside the answer callback, where it is fully set up, and then cancels
// it. After that the working folder and the output box must be as they were.
TEST_F(QtWindowTest, SaveChooserOffersTheSettingsAndKeepsTheWorkingFolder) {
    const QString working = QDir::currentPath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location may name a folder that does not exist, as on a machine without a
    // desktop; the chooser is then expected to start in the working folder.
    const QString start = QDir(desktop).exists() ? desktop : working;
    m_answer = [&](QFileDialog& chooser) -> std::optional<QString> {
        EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(chooser.defaultSuffix(), QStringLiteral("html"));
        // With this option off, the chooser asks before it takes the name of an existing file.
        EXPECT_FALSE(chooser.testOption(QFileDialog::DontConfirmOverwrite));
        // Qt takes the patterns from the last pair of brackets, so the brackets before them belong
        // to the label the user reads. The order counts too: the format test below picks types by
        // their place in this list.
        EXPECT_EQ(chooser.nameFilters(),
                  QStringList({QStringLiteral("htmlﾌｧｲﾙ(*.html,*.htm) (*.html *.htm)"),
                               QStringLiteral("txtﾌｧｲﾙ(*.txt) (*.txt)"),
                               QStringLiteral("全てのﾌｧｲﾙ(*.*) (*)"),
                               QStringLiteral("CSVﾌｧｲﾙ(*.csv) (*.csv)"),
                               QStringLiteral("JSONﾌｧｲﾙ(*.json) (*.json)")}));
        // Canonical paths have their symbolic links resolved, so two spellings of one folder
        // compare equal.
        EXPECT_EQ(QDir(chooser.directory()).canonicalPath(), QDir(start).canonicalPath());
        // No folder was searched: the name is the stand-in for one without
        // a name of its own.
        EXPECT_EQ(chooser.selectedFiles().value(0).section(QLatin1Char('/'), -1),
                  QStringLiteral("list.html"));
        // No value stands for a cancelled chooser.
        return std::nullopt;
    };
    Find<QLineEdit>(res::IDC_OUTFILE)->setText(QStringLiteral("earlier"));
    // Stands in for a list run, so that saving has something to write while no folder has been
    // searched. The button is enabled by hand as well, because a click on a disabled one would
    // open no chooser.
    m_dlg.m_layout = ListLayout{};                       // a list of no charts
    Find<QPushButton>(res::IDC_SAVE)->setEnabled(true);  // as after a list run
    Click(res::IDC_SAVE);
    EXPECT_EQ(m_choosers, 1);
    EXPECT_EQ(QDir::currentPath(), working);
    // A cancelled save must not touch the name of the file written before.
    EXPECT_EQ(BoxText(res::IDC_OUTFILE), QStringLiteral("earlier"));
}

// The chooser opens where the dialog asks, on the file type it asks for,
// with that type's suffix; a folder that is gone gives the usual start.
TEST_F(QtWindowTest, SaveChooserStartsInTheFolderAndOnTheTypeAsked) {
    // Calls the layer directly with settings of its own, so the chooser's start is tested apart
    // from the dialog code that normally fills them in.
    ui::SaveChooserSettings settings;
    settings.default_suffix = "html";
    settings.default_name = "BMS";
    // The labels equal the suffixes, so one expected string serves for both the suffix and the
    // selected filter.
    settings.filters = {{"html", {"*.html"}}, {"csv", {"*.csv"}}};
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString usual = QDir(desktop).exists() ? desktop : QDir::currentPath();
    // Filter 1 of the two turns the default suffix html into csv, in a folder that exists. A
    // folder that is gone gives the usual start. In the last row the folder is empty and filter 9
    // lies past the end of the list, which is expected to give the usual start and the html type.
    const struct {
        std::string start_folder;
        std::size_t first_filter;
        QString directory;
        QString suffix;
    } cases[] = {
        {m_tree.root(), 1, Q(m_tree.root()), QStringLiteral("csv")},
        {m_tree.Path("gone"), 0, usual, QStringLiteral("html")},
        {"", 9, usual, QStringLiteral("html")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start_folder);
        settings.start_folder = c.start_folder;
        settings.first_filter = c.first_filter;
        // Set anew on each pass, because it captures that pass's row by reference.
        m_answer = [&](QFileDialog& chooser) -> std::optional<QString> {
            EXPECT_EQ(QDir(chooser.directory()).canonicalPath(), QDir(c.directory).canonicalPath());
            EXPECT_EQ(chooser.defaultSuffix(), c.suffix);
            // The types are named for their suffixes here.
            EXPECT_EQ(chooser.selectedNameFilter(), c.suffix);
            return std::nullopt;
        };
        // The callback cancels, so no path may come back; what is tested are the checks inside the
        // callback.
        EXPECT_FALSE(m_layer.ChooseSavePath(settings).has_value());
    }
}

// The user picks CSV or JSON in the chooser's file types: a name typed
// without an extension gets that format's, and the file is in that format.
TEST_F(QtWindowTest, ChoosingCsvOrJsonInTheChooserWritesThatFormat) {
    // One chart with a Shift_JIS title, so that the CSV can be checked for its conversion at the
    // end.
    m_tree.File("Top/a.bms", "#GENRE g\r\n#TITLE \x83\x5c\x83\x74\x83\x67\r\n");  // ソフト
    Find<QLineEdit>(res::IDC_FOLDER)->setText(Q(m_tree.root()));
    Click(res::IDC_SEARCH);
    WaitForTheRun();
    Click(res::IDC_MAKELIST);
    WaitForTheRun();

    // The index follows the filter list checked above, counted from 0: 1 is text, 2 is all files,
    // 3 is CSV and 4 is JSON. Text and all files both give the HTML page, and all files gives the
    // html suffix. The CSV begins with the UTF-8 byte order mark EF BB BF, then its header row.
    const struct {
        int type;  // in the chooser's list
        const char* suffix;
        const char* begins;
    } cases[] = {{3, "csv", "\xEF\xBB\xBFjuke,path,"},
                 {4, "json", "{\n  \"generator\": "},
                 {1, "txt", "<html>"},
                 {2, "html", "<html>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        // The name has no extension, for example "list-csv". The file is read back under just this
        // name, so the format has to come from the chosen type and not from the path.
        const std::string path = m_tree.Path(std::string("list-") + c.suffix);
        m_answer = [&](QFileDialog& chooser) -> std::optional<QString> {
            // The chooser's own type list, found by the object name that Qt's widget-based file
            // dialog gives it.
            auto* types = chooser.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            EXPECT_NE(types, nullptr);
            if (types == nullptr) {
                return std::nullopt;
            }
            // As a click on the list does it.
            types->setCurrentIndex(c.type);
            // setCurrentIndex does not emit the signals that mark a user's choice, so they are
            // emitted by hand. After they return, the chooser must already have the new suffix.
            emit types->activated(c.type);
            emit types->textActivated(types->itemText(c.type));
            EXPECT_EQ(chooser.defaultSuffix(), QString::fromLatin1(c.suffix));
            return Q(path);
        };
        Click(res::IDC_SAVE);
        const std::string written = testing::ReadWholeFile(path);
        // rfind with position 0 can match only at the very start, so this asks whether the file
        // begins with the given bytes.
        EXPECT_EQ(written.rfind(c.begins, 0), 0u) << written.substr(0, 40);
    }
    // The chart holds the title in Shift_JIS, whereas the CSV has to hold it in UTF-8.
    EXPECT_NE(testing::ReadWholeFile(m_tree.Path("list-csv")).find("ソフト"), std::string::npos);
}

// The folder box edited after a search, then リスト作成: the page lists the
// charts of the search with the clear marks of the folder searched.
TEST_F(QtWindowTest, TheListRunTakesTheFolderOfTheSearchNotOfTheBox) {
    // Two folders with one chart each. A's clear.dat names its chart, while B's is empty, so the
    // page shows which folder's clear data the run read: with B's, chart a would not be cleared.
    m_tree.File("A/Jk/Song/a.bms", "#TITLE a\r\n");
    m_tree.File("A/clear.dat", "Jk/Song/a.bms\r\n");
    m_tree.File("B/Jk/Song/b.bms", "#TITLE b\r\n");
    m_tree.File("B/clear.dat", "");
    QLineEdit* folder = Find<QLineEdit>(res::IDC_FOLDER);
    folder->setText(Q(m_tree.Path("A")));
    Click(res::IDC_SEARCH);
    WaitForTheRun();
    // Changes the box between search and list. From here on the box says B while the entries found
    // are those of A.
    folder->setText(Q(m_tree.Path("B")));
    Click(res::IDC_SHOWCLEAR);
    Click(res::IDC_MAKELIST);
    WaitForTheRun();
    EXPECT_TRUE(m_boxTexts.empty());
    EXPECT_NE(testing::ListedPage(m_dlg).find("<td nowrap align=center>a</td>"), Text::npos);
    EXPECT_NE(testing::ListedPage(m_dlg).find("<td nowrap align=center>" + testing::kClearedMark +
                                              "</td>"),
              Text::npos);
    // Together the three checks pin down A: its title is listed, its mark is the cleared one, and
    // no chart carries the other mark.
    EXPECT_EQ(testing::ListedPage(m_dlg).find(testing::kNotClearedMark), Text::npos);
}

// Checks the folder chooser from inside the callback, then cancels it; the path typed by hand has
// to stay in the box.
TEST_F(QtWindowTest, FolderChooserTakesFoldersOnlyAndACancelKeepsTheBox) {
    m_answer = [&](QFileDialog& chooser) -> std::optional<QString> {
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("フォルダの選択"));
        EXPECT_EQ(chooser.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(chooser.testOption(QFileDialog::ShowDirsOnly));
        return std::nullopt;
    };
    Find<QLineEdit>(res::IDC_FOLDER)->setText(QStringLiteral("/typed"));
    Click(res::IDC_BROWSE);
    EXPECT_EQ(m_choosers, 1);
    EXPECT_EQ(BoxText(res::IDC_FOLDER), QStringLiteral("/typed"));
}

TEST_F(QtWindowTest, FileErrorsShowInTheStopBox) {
    // The parent folder does not exist, so the file cannot be created and the save has to fail.
    const std::string path = m_tree.Path("missing/" + kFumenUtf8 + ".html");
    m_answer = [&](QFileDialog&) { return Q(path); };
    m_dlg.m_layout = ListLayout{};                       // a list of no charts
    Find<QPushButton>(res::IDC_SAVE)->setEnabled(true);  // as after a list run
    Click(res::IDC_SAVE);
    // An assertion rather than a check, since the next lines read the first entry of both lists.
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxIcons[0], QMessageBox::Critical);
    EXPECT_EQ(m_boxTexts[0], Q(path) + QStringLiteral(" が見つかりません。"));
    // The output box takes a name only from a save that worked, so it is still empty here.
    EXPECT_EQ(BoxText(res::IDC_OUTFILE), QString());
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(QtWindowTest, AboutEntryIsTheContextMenuAndAltA) {
    // The menu starts with a separator, so the about entry is at index 1; the about box test below
    // relies on that place too.
    QMenu& menu = m_dialog->SystemMenu();
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(KORVEL) (&A)..."));

    QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                  m_dialog->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers at once, so the menu can be checked on the next line without waiting.
    QApplication::sendEvent(m_dialog.get(), &right_click);
    EXPECT_TRUE(menu.isVisible());
    // Hidden before the next try, so that each way of opening the menu has to show it anew.
    menu.hide();
    Key(Find<QPushButton>(res::IDC_SEARCH), Qt::Key_Menu);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    // The Menu key in a box opens that one menu only. On X11 the key comes
    // with a context-menu request of its own, which the box would answer
    // with its own menu.
    QLineEdit* folder = Find<QLineEdit>(res::IDC_FOLDER);
    folder->setFocus();
    // Both events go to the window in the order X11 is said to send them: the request first, then
    // the key. Between them they must leave a single menu open.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              folder->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_dialog->windowHandle(), &request);
    QTest::keyClick(m_dialog->windowHandle(), Qt::Key_Menu);
    EXPECT_TRUE(menu.isVisible());
    int menus = 0;
    // An open menu is a top-level widget of its own, so a second one belonging to the edit box
    // would turn up in this list.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        menus += qobject_cast<QMenu*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(menus, 1);
    menu.hide();

    // Alt+A opens the about box; the box is closed as soon as it shows.
    QString seen;
    // Set up before the key press, which comes back only after the about box has closed. The title
    // is read first, while the box still exists.
    const WhenBoxShows closer(m_dialog.get(), [&](QDialog& box) {
        seen = box.windowTitle();
        box.close();
    });
    Key(Find<QLineEdit>(res::IDC_FOLDER), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(closer.acted);
    EXPECT_FALSE(closer.timed_out);
    EXPECT_EQ(seen, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 KORVEL"));
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(QtWindowTest, AboutBoxClosesWithOkEnterAndEsc) {
    // value() gives null for an index past the end, which the next line turns into a clean
    // failure.
    QAction* about = m_dialog->SystemMenu().actions().value(1);
    ASSERT_NE(about, nullptr);
    struct Case {
        const char* how;
        std::function<void(QDialog&)> close;
    };
    const Case cases[] = {
        {"OK",
         [](QDialog& box) {
             QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("id1")), Qt::LeftButton);
         }},
        {"Enter", [](QDialog& box) { QTest::keyClick(box.windowHandle(), Qt::Key_Return); }},
        {"Esc", [](QDialog& box) { QTest::keyClick(box.windowHandle(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Filled while the box is open and checked after it has closed, when its labels can no
        // longer be relied on.
        QStringList labels;
        const WhenBoxShows closer(m_dialog.get(), [&](QDialog& box) {
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                labels << label->text();
            }
            c.close(box);
        });
        // Runs the box's modal loop and returns when one of the three ways has closed it.
        about->trigger();
        EXPECT_TRUE(closer.acted);
        EXPECT_FALSE(closer.timed_out);
        EXPECT_TRUE(labels.contains(QStringLiteral("KORVEL Version " KORVEL_PROJECT_VERSION)));
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Counts the key-downs a dialog is offered and lets every one pass.
class KeyCounter : public ui::DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int /*id*/) override {}
    void OnSysCommand(unsigned /*id*/) override {}
    // False means the key was not taken, so Qt goes on handling it as usual and only the count is
    // changed.
    bool PreTranslateMessage(const ui::KeyMessage& /*message*/) override {
        ++keys;
        return false;
    }
    int keys = 0;
};

// A key that a control ignores travels on to its parent, so a single press can pass through
// several widgets. It must still be offered to the dialog code once.
TEST(QtWindowKeysTest, EveryKeyDownIsOfferedOnceWhereverItEnds) {
    ui::QtWindowLayer layer;
    KeyCounter counter;
    const std::unique_ptr<ui::QtDialog> dialog = layer.Open(res::IDD_MAIN, counter);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("id%1").arg(res::IDC_FOLDER));
    ASSERT_NE(folder, nullptr);
    folder->setFocus();
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F5);  // the box passes it on to the dialog
    EXPECT_EQ(counter.keys, 1);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_X);  // the box takes it
    // The count runs on: one for F5, which the box passes up, and one for X, which it keeps as
    // text.
    EXPECT_EQ(counter.keys, 2);
    EXPECT_EQ(folder->text(), QStringLiteral("x"));
}

// Checks three things on the open window: the controls lie inside it and their captions have
// glyphs, the check boxes stand in their places, and Tab follows the template.
TEST_F(QtWindowTest, ControlsFollowTheTemplateInAJapaneseFont) {
    const QRect inside(QPoint(0, 0), m_dialog->size());
    const QFontMetrics metrics(m_dialog->font());
    for (QWidget* widget : m_dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The menu is a child of the window but also a window of its own, so its geometry is not
        // measured from this window's corner.
        if (qobject_cast<QMenu*>(widget) != nullptr) {
            continue;
        }
        EXPECT_TRUE(inside.contains(widget->geometry())) << widget->objectName().toStdString();
        QString text;
        if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        }
        for (const QChar c : text) {
            EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
        }
    }
    // The check boxes stand left to right, then below, as placed.
    const QRect subfolders = Find<QCheckBox>(res::IDC_SUBFOLDERS)->geometry();
    const QRect show_clear = Find<QCheckBox>(res::IDC_SHOWCLEAR)->geometry();
    const QRect by_juke = Find<QCheckBox>(res::IDC_BYJUKE)->geometry();
    // QRect::right() is left plus width less one. A box at 10 that is 20 wide has its right at 29,
    // so a neighbour that begins at 30 passes.
    EXPECT_EQ(subfolders.top(), show_clear.top());
    EXPECT_LE(subfolders.right(), show_clear.left());
    EXPECT_EQ(subfolders.left(), by_juke.left());
    EXPECT_LE(subfolders.bottom(), by_juke.top());

    // Tab goes through the controls in template order.
    const int order[] = {res::IDC_BROWSE,    res::IDC_SEARCH,     res::IDC_SUBFOLDERS,
                         res::IDC_SHOWCLEAR, res::IDC_FOLDER,     res::IDC_SEARCHRESULT,
                         res::IDC_BYJUKE,    res::IDC_ALLFORMATS, res::IDC_MAKELIST,
                         res::IDC_SAVE,      res::IDC_ANALYSIS,   res::IDC_OUTFILE};
    // Compares neighbours, so the 12 controls give 11 pairs; what follows the last one is not
    // checked.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* from = m_dialog->Control(order[i]);
        QWidget* next = from->nextInFocusChain();
        // The focus chain also holds widgets that take no focus, such as labels, and Tab skips
        // them. The chain is a ring, so the walk at the latest comes back to the control it
        // started from.
        while (next->focusPolicy() == Qt::NoFocus) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, m_dialog->Control(order[i + 1])) << order[i];
    }
}

// The edit boxes have no caption of their own, so a screen reader depends on the name taken from
// the group around them.
TEST_F(QtWindowTest, EditBoxesAreNamedByTheirGroups) {
    const struct {
        int id;
        QString name;
    } cases[] = {
        {res::IDC_FOLDER, QStringLiteral("検索フォルダ")},
        {res::IDC_SEARCHRESULT, QStringLiteral("検索結果")},
        {res::IDC_ANALYSIS, QStringLiteral("解析結果")},
        {res::IDC_OUTFILE, QStringLiteral("出力ファイル")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Find<QLineEdit>(c.id)->accessibleName(), c.name) << c.id;
    }
}

// The room a caption has in `widget`, by the style's own measure: a check
// box less its check mark, a push button less its frame and margins.
int CaptionRoomOf(const QAbstractButton& widget) {
    // Copies the widget's rectangle, state and direction into the option; without it the style
    // would measure an empty rectangle.
    QStyleOptionButton option;
    option.initFrom(&widget);
    if (qobject_cast<const QCheckBox*>(&widget) != nullptr) {
        return widget.style()
            ->subElementRect(QStyle::SE_CheckBoxContents, &option, &widget)
            .width();
    }
    // The margin comes off once for both sides together: contents 70 wide with a margin of 6 leave
    // 64 for the caption.
    return widget.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &widget).width() -
           widget.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &widget);
}

TEST(QtWindowFontsTest, NoCaptionIsClippedInAnyFallbackFont) {
    int tried = 0;
    for (const QString& family : {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                  QStringLiteral("Noto Sans CJK JP")}) {
        // A font that is not installed is passed over, as Qt would put another in its place and
        // the widths would say nothing about this one. The count at the end makes sure that at
        // least one font was measured.
        if (!QFontDatabase::hasFamily(family)) {
            continue;
        }
        SCOPED_TRACE(family.toStdString());
        ++tried;
        for (const int template_id :
             {res::IDD_MAIN, res::IDD_ABOUTBOX, res::IDD_CATALOG, res::IDD_TABLES}) {
            ui::QtWindowLayer layer;
            // Set before Open, so that the window is built with this font; the check on the family
            // below confirms that it was.
            layer.UseFontFamily(family);
            KeyCounter events;
            const std::unique_ptr<ui::QtDialog> dialog = layer.Open(template_id, events);
            ASSERT_EQ(dialog->font().family(), family);
            const QFontMetrics metrics(dialog->font());
            const QRect inside(QPoint(0, 0), dialog->size());
            // The template's buttons, not the grids' own corner buttons.
            for (const QAbstractButton* button :
                 dialog->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                const QString text = button->text();
                // The drawn width of the caption against the room the style leaves for it. A
                // caption that just fits passes.
                EXPECT_LE(metrics.horizontalAdvance(text), CaptionRoomOf(*button))
                    << text.toStdString();
                EXPECT_TRUE(inside.contains(button->geometry())) << text.toStdString();
            }
        }
    }
    EXPECT_GT(tried, 0) << "no Japanese font installed";
}

// Holds a run at a chart until the test lets it go on.
class RunGate {
public:
    // Holds the list run before chart `index`.
    explicit RunGate(std::int32_t index) : m_index(index) {}
    // Called on the run's own thread for the steps of a run. Other commands and other charts go
    // straight through; m_index does not change after construction, so it is read without the
    // lock.
    void operator()(int command, std::int32_t step) {
        if (command != res::IDC_MAKELIST || step != m_index) {
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        // wait() lets go of the mutex, so the test can call reached() and Release() meanwhile. The
        // condition covers a release that came first as well as a wake-up without cause. Once
        // released, the gate stays open for later runs.
        m_open.wait(lock, [this] { return m_released; });
    }
    bool reached() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    // Sets the flag under the lock and wakes the run after leaving it, so the woken thread does
    // not run into a mutex still held here.
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_open.notify_all();
    }

private:
    std::int32_t m_index;
    std::mutex m_mutex;
    std::condition_variable m_open;
    // Both flags are read and written under m_mutex, since the run's thread and the test's thread
    // share them. Neither is ever set back, so a gate holds one run.
    bool m_reached = false;
    bool m_released = false;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // False lets the event go on to the widget, so it is counted and still painted.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

// Adds six charts and one finished list to the window, then holds the next list run at its third
// chart. The tests look at the window, stop the run or close the window in that state, and
// TearDown lets the run end whatever happened.
class QtLongRunTest : public QtWindowTest {
protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        for (int i = 0; i < 5; ++i) {
            m_tree.File("Top/" + std::to_string(i) + ".bms", "#TITLE t\r\n#GENRE g\r\n");
        }
        // The sixth chart has no genre, which adds to the number of errors counted in a full run.
        m_tree.File("Top/5.bms", "#TITLE new\r\n");
        Find<QLineEdit>(res::IDC_FOLDER)->setText(Q(m_tree.root()));
        Click(res::IDC_SEARCH);
        WaitForTheRun();
        Click(res::IDC_MAKELIST);
        WaitForTheRun();
        // The list the held runs below must leave as it is.
        m_page = testing::ListedPage(m_dlg);
        ASSERT_FALSE(m_page.empty());
        // Set only after the first list run has ended. Set earlier, it would hold that run at
        // chart 2, with nothing to release it before the wait ran out.
        m_dlg.m_runHookForTesting = [this](int command, std::int32_t step) {
            m_gate(command, step);
        };
    }
    void TearDown() override {
        // A test that failed half-way may have left the run held. It is released first and then
        // waited for, because the run uses the gate, which is destroyed before the dialog code.
        m_gate.Release();
        WaitForTheRun();
    }
    // Starts a list run and waits until it is held at the third chart.
    void StartHeld() {
        Click(res::IDC_MAKELIST);
        // Click returns while the run goes on in its own thread, so the test has to wait until the
        // gate reports that the run has come to it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_gate.reached(); }, 10000));
    }

    // Counted from 0: charts 0 and 1 go through, and the run stops before chart 2.
    RunGate m_gate{2};
    Text m_page;
};

// The run stands still, so what the window does meanwhile comes from its own event loop and not
// from a pause between charts.
TEST_F(QtLongRunTest, TheWindowPaintsAndShowsProgressWhileAListRuns) {
    StartHeld();
    EXPECT_TRUE(m_dlg.IsRunning());
    // Progress of the charts before the held one, in the list run's box.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return BoxText(res::IDC_ANALYSIS) == QStringLiteral("解析中　　：　1 / 6"); },
        5000))
        << BoxText(res::IDC_ANALYSIS).toStdString();
    // While a run is on, its own button turns into the stop button. That is why it stays enabled
    // when the other controls are off.
    EXPECT_EQ(Find<QPushButton>(res::IDC_MAKELIST)->text(), QStringLiteral("中止"));
    for (QWidget* control :
         {m_dialog->Control(res::IDC_BROWSE), m_dialog->Control(res::IDC_SEARCH),
          m_dialog->Control(res::IDC_SAVE), m_dialog->Control(res::IDC_FOLDER),
          m_dialog->Control(res::IDC_SUBFOLDERS), m_dialog->Control(res::IDC_ALLFORMATS)}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(Find<QPushButton>(res::IDC_MAKELIST)->isEnabled());
    // The window still handles its events: asked to repaint, it paints.
    PaintCounter counter;
    QWidget* box = m_dialog->Control(res::IDC_SEARCHRESULT);
    box->installEventFilter(&counter);
    // update() only asks for a repaint; the paint event comes when events are processed during the
    // wait below.
    box->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    box->removeEventFilter(&counter);

    m_gate.Release();
    WaitForTheRun();
    // The one-chart test above counts 3 errors for a chart with a title alone. The sixth chart
    // gives these 3, and the five with title and genre give 2 each, so 5 x 2 + 3 = 13.
    EXPECT_EQ(BoxText(res::IDC_ANALYSIS), QStringLiteral("解析エラー　　：　13"));
    EXPECT_EQ(Find<QPushButton>(res::IDC_MAKELIST)->text(), QStringLiteral("リスト作成"));
    EXPECT_TRUE(m_dialog->Control(res::IDC_SAVE)->isEnabled());
}

// Keeps the two box texts from before the run, so that a stopped run can be shown to have put them
// back.
TEST_F(QtLongRunTest, StopLeavesEntriesPageAndBoxesAsTheyWere) {
    const QString search_box = BoxText(res::IDC_SEARCHRESULT);
    const QString list_box = BoxText(res::IDC_ANALYSIS);
    StartHeld();
    // Pressed while the run is held and before it is released. The other way round, the run could
    // reach its end before the stop was asked for.
    Click(res::IDC_MAKELIST);  // 中止
    m_gate.Release();
    WaitForTheRun();
    EXPECT_EQ(testing::ListedPage(m_dlg), m_page);
    EXPECT_EQ(m_dlg.m_search.entries.size(), 6u);
    EXPECT_EQ(BoxText(res::IDC_SEARCHRESULT), search_box);
    EXPECT_EQ(BoxText(res::IDC_ANALYSIS), list_box);
    EXPECT_EQ(Find<QPushButton>(res::IDC_MAKELIST)->text(), QStringLiteral("リスト作成"));
    EXPECT_TRUE(m_dialog->Control(res::IDC_BROWSE)->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A stop is the user's wish and no error, so it opens no message box.
    EXPECT_TRUE(m_boxTexts.empty());
}

TEST_F(QtLongRunTest, ClosingDuringARunEndsOnceTheRunHasStopped) {
    StartHeld();
    // With a run on, close() asks it to stop and leaves the window open, since the run still works
    // on the dialog's data.
    m_dialog->close();
    EXPECT_TRUE(m_dialog->isVisible()) << "not while the run holds the chart";
    m_gate.Release();
    // Waits for the window rather than for the run: the window has to close by itself once the run
    // is over, without a second close.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_dialog->isVisible(); }, 5000));
    EXPECT_EQ(m_dialog->result(), IDCANCEL);
    EXPECT_EQ(testing::ListedPage(m_dlg), m_page);
}

}  // namespace
}  // namespace korvel
