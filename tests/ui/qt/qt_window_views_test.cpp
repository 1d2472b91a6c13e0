// The Qt layer's grids, combo boxes, resizable dialogs and clipboard, on the
// offscreen platform, in the list and table windows opened over the main one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid_view.h"
#include "qt_dialog.h"
#include "qt_window_layer.h"
#include "recording_events.h"
#include "resource.h"

namespace korvel {
namespace {

namespace res = korvel::res;

// Opens the list or table window over the main one and works its grids, combo boxes, edit boxes
// and labels by mouse, by key and by calls to the layer. The rows come from a source that names
// the place of a cell and counts the requests, and a recorder keeps what the window hands to the
// dialog code. Several tests set two ways against each other: a change made through the layer must
// not reach the recorder, while the same kind of change made by the user must. Recorded lists are
// not emptied within a test, so expected sizes are running totals.
const Text kSoftSjis = "\x83\x5c\x83\x74\x83\x67";                                // ソフト
const std::string kFumenUtf8 = "\xe8\xad\x9c\xe9\x9d\xa2";                        // 譜面
// The same word as kSoftSjis, but decoded for Qt: the tests hand the layer Shift_JIS bytes and
// expect this string in the widgets.
const QString kSoft = QString::fromUtf8("\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88");  // ソフト

// Rows whose cells name their place ("row-column"), row 1 column 0 in
// Japanese; counts the cells asked for.
class NamedRows : public ui::GridRows {
public:
    explicit NamedRows(std::size_t count) : m_count(count) {}
    std::size_t RowCount() const override { return m_count; }
    std::string CellText(std::size_t row, std::size_t column) const override {
        // Counted before anything else, so the Japanese cell is counted too. The member is mutable
        // because the grid reads its cells through a const interface.
        ++asked;
        if (row == 1 && column == 0) {
            return kFumenUtf8;
        }
        // The text follows from the place alone, so row 99999, column 1 reads "99999-1" and a
        // wrong or moved row shows at once.
        return std::to_string(row) + "-" + std::to_string(column);
    }
    mutable std::size_t asked = 0;

private:
    std::size_t m_count;
};

// Records what reaches the dialog code; a header click sorts as the list
// window does, by setting the mark, unless told not to.
class SortingEvents : public testing::RecordingEvents {
public:
    explicit SortingEvents(ui::WindowLayer& layer) : m_layer(layer) {}
    // Records the click first, so it is on record even when `sorts` is off and the mark stays
    // untouched.
    void OnGridHeaderClick(int id, std::size_t column) override {
        testing::RecordingEvents::OnGridHeaderClick(id, column);
        if (sorts) {
            // Turned round before use: it starts as true, so the first click sets a descending
            // mark.
            ascending = !ascending;
            m_layer.SetGridSortMark(id, static_cast<int>(column), ascending);
        }
    }

    bool sorts = true;
    bool ascending = true;

private:
    ui::WindowLayer& m_layer;
};

// Does nothing: the main window under the nested one.
class QuietEvents : public ui::DialogEvents {
public:
    bool OnInitDialog() override { return true; }
    void OnCommand(int /*id*/) override {}
    void OnSysCommand(unsigned /*id*/) override {}
    // Takes no key, so the main window leaves them to Qt.
    bool PreTranslateMessage(const ui::KeyMessage& /*message*/) override { return false; }
};

// Holds the main window and one nested window opened in the same layer. Calls to the layer name
// only a control's id and have to reach the nested window. Members are destroyed in reverse, so
// the nested window goes first, then the main one, and both go before the events and the layer
// they were opened with.
class QtViewsTest : public ::testing::Test {
protected:
    // Opens window `template_id` over the main one, shown and active.
    void OpenOverMain(int template_id) {
        m_main = m_layer.Open(res::IDD_MAIN, m_mainEvents);
        ASSERT_NE(m_main, nullptr);
        m_main->show();
        m_dialog = m_layer.Open(template_id, m_events);
        ASSERT_NE(m_dialog, nullptr);
        m_dialog->show();
        m_dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    }
    // Goes through the window's own lookup by id. A control of another class casts to null and is
    // reported like a missing one.
    template <class Widget>
    Widget* Find(int id) const {
        auto* widget = qobject_cast<Widget*>(m_dialog->Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Grid `id` with two columns, the second numeric, showing `rows`.
    ui::GridView* ShowGrid(int id, const ui::GridRows& rows) {
        // A column is its Shift_JIS caption, its width in dialog units and whether it is numeric;
        // a numeric one is aligned to the right.
        m_layer.SetGridColumns(id, {{kSoftSjis, 100, false}, {"BPM", 30, true}});
        m_layer.SetGridRows(id, &rows);
        auto* grid = Find<ui::GridView>(id);
        grid->setFocus();
        // Lets the pending layout and scroll events run, so that row positions read afterwards are
        // the final ones.
        QApplication::processEvents();
        return grid;
    }
    // The point is in the viewport's coordinates, so clicks have to go to the viewport and not to
    // the grid. For a row scrolled out of view it lies outside the viewport, which the selection
    // test uses.
    QPoint RowCenter(ui::GridView& grid, int row) const {
        return grid.visualRect(grid.model()->index(row, 0)).center();
    }
    // A key as the window system delivers it: to the window, for the focus.
    void Key(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        focus->setFocus();
        QTest::keyClick(m_dialog->windowHandle(), key, modifiers);
    }
    // Sends one key press per character, so the box reports as many changes as there are
    // characters.
    void Type(QWidget* focus, const char* ascii) {
        focus->setFocus();
        for (const char* c = ascii; *c != '\0'; ++c) {
            QTest::keyClick(m_dialog->windowHandle(), *c);
        }
    }

    ui::QtWindowLayer m_layer;
    QuietEvents m_mainEvents;
    SortingEvents m_events{m_layer};
    std::unique_ptr<ui::QtDialog> m_main;
    std::unique_ptr<ui::QtDialog> m_dialog;
};

TEST_F(QtViewsTest, TheGridShowsTheRowsAndAsksOnlyForTheCellsInView) {
    OpenOverMain(res::IDD_CATALOG);
    const NamedRows rows(100000);
    ui::GridView* grid = ShowGrid(res::IDC_LIST, rows);
    // Draws the window at once, which makes the grid ask for the cells it shows.
    m_dialog->grab();
    const QAbstractItemModel& model = *grid->model();
    ASSERT_EQ(model.rowCount(), 100000);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), kSoft);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("BPM"));
    EXPECT_EQ(grid->columnWidth(0), m_dialog->Units().ToPixelsX(100));
    EXPECT_EQ(grid->columnWidth(1), m_dialog->Units().ToPixelsX(30));
    // Without this lower bound, a grid that had drawn nothing would pass the next check as well.
    // The upper bound is far below the 200000 cells that 100000 rows of two columns have.
    EXPECT_GT(rows.asked, 0u);
    EXPECT_LT(rows.asked, 1000u) << "cells asked for rows out of view";

    EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromStdString(kFumenUtf8));
    EXPECT_EQ(model.index(99999, 1).data().toString(), QStringLiteral("99999-1"));
    const auto alignment = [&](int column) {
        // The role gives horizontal and vertical alignment in one number; the mask keeps the
        // horizontal part.
        return Qt::Alignment(model.index(0, column).data(Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignLeft);
    EXPECT_EQ(alignment(1), Qt::AlignRight);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Null takes the rows away, and the model then has none.
    m_layer.SetGridRows(res::IDC_LIST, nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QtViewsTest, AHeaderClickReachesTheDialogWhichSetsTheMark) {
    OpenOverMain(res::IDD_CATALOG);
    const NamedRows rows(50);
    ui::GridView* grid = ShowGrid(res::IDC_LIST, rows);
    QHeaderView* header = grid->horizontalHeader();
    EXPECT_FALSE(header->isSortIndicatorShown());
    const auto click_header = [&](int column) {
        // Five pixels inside the section's left edge, where the click falls on the caption and not
        // on the handle between two columns.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };

    click_header(1);
    ASSERT_EQ(m_events.header_clicks.size(), 1u);
    EXPECT_EQ(m_events.header_clicks[0], std::make_pair(res::IDC_LIST, std::size_t{1}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    // The recorder's direction starts as ascending and is turned round by the first click.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The rows are the dialog's order: Qt sorted nothing.
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("0-1"));

    // A click the dialog does not sort for leaves the mark where it was.
    m_events.sorts = false;
    click_header(0);
    EXPECT_EQ(m_events.header_clicks.size(), 2u);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    m_layer.SetGridSortMark(res::IDC_LIST, 0, true);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Column -1 stands for no sorting and hides the mark.
    m_layer.SetGridSortMark(res::IDC_LIST, -1, true);
    EXPECT_FALSE(header->isSortIndicatorShown());
    // A click on a header selects the whole column in a plain table view; here it must not change
    // the selection.
    EXPECT_TRUE(m_events.selection_changes.empty());
}

TEST_F(QtViewsTest, ADoubleClickOrEnterActivatesTheRowAndPressesNoButton) {
    OpenOverMain(res::IDD_TABLES);  // 比較 is the default button
    const NamedRows rows(50);
    ui::GridView* grid = ShowGrid(res::IDC_ENTRIES, rows);
    // The first click of a double-click, then the second, as the window
    // system sends them.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(*grid, 3));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(*grid, 3));
    // The first click only selects, so the pair of clicks has to give one activation and not two.
    ASSERT_EQ(m_events.activations.size(), 1u);
    EXPECT_EQ(m_events.activations[0], std::make_pair(res::IDC_ENTRIES, std::size_t{3}));

    // Moves from row 3, where the clicks left the current row, to row 4. Return and keypad Enter
    // then activate row 4 once each, which makes three in all.
    Key(grid, Qt::Key_Down);
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(m_events.activations.size(), 3u);
    EXPECT_EQ(m_events.activations[1], std::make_pair(res::IDC_ENTRIES, std::size_t{4}));
    EXPECT_EQ(m_events.activations[2], std::make_pair(res::IDC_ENTRIES, std::size_t{4}));
    // The message is put together only if the check fails, and then there is a first command to
    // show.
    EXPECT_TRUE(m_events.commands.empty()) << m_events.commands[0];
    EXPECT_TRUE(m_dialog->isVisible());

    // Elsewhere Enter still presses the default button.
    Key(Find<QComboBox>(res::IDC_TABLEADDRESS), Qt::Key_Return);
    EXPECT_EQ(m_events.commands, std::vector<int>{res::IDC_COMPARE});
}

TEST_F(QtViewsTest, CtrlCAsksTheDialogForACopy) {
    OpenOverMain(res::IDD_CATALOG);
    const NamedRows rows(50);
    ui::GridView* grid = ShowGrid(res::IDC_LIST, rows);
    // A marker text: if the grid copied a cell on its own, as Qt's item views do on Ctrl+C, this
    // would be overwritten.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Key(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_events.copies, std::vector<int>{res::IDC_LIST});
    // The copy is the dialog's to make: Qt's own copy of a cell did not run.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(QtViewsTest, TheSelectionReadsBackAndOnlyTheUsersChangesAreHandedOn) {
    OpenOverMain(res::IDD_CATALOG);
    const NamedRows rows(100000);
    ui::GridView* grid = ShowGrid(res::IDC_LIST, rows);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(*grid, 5));
    // Ctrl adds row 2 to row 5. The selection reads back in row order, 2 and 5, and not in the
    // order of the clicks.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCenter(*grid, 2));
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST), (std::vector<std::size_t>{2, 5}));
    // Shift selects from the last clicked row, 2, to row 7 and replaces what was selected, which
    // gives the six rows from 2 to 7.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowCenter(*grid, 7));
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST),
              (std::vector<std::size_t>{2, 3, 4, 5, 6, 7}));
    // One report for each of the three clicks, however many rows a click changed.
    ASSERT_EQ(m_events.selection_changes.size(), 3u);
    EXPECT_EQ(m_events.selection_changes[0], res::IDC_LIST);

    // What the program selects is not handed on.
    m_layer.SelectGridRow(res::IDC_LIST, 90000);
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST), std::vector<std::size_t>{90000});
    EXPECT_TRUE(grid->viewport()->rect().contains(RowCenter(*grid, 90000)));
    // Setting the same rows again counts as a fresh start: nothing is selected, the grid is back
    // at the top, and still nothing is reported.
    m_layer.SetGridRows(res::IDC_LIST, &rows);
    EXPECT_TRUE(m_layer.GetGridSelection(res::IDC_LIST).empty());
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_events.selection_changes.size(), 3u);

    // Keys move the selection as the user's.
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LIST).size(), 1u);
    EXPECT_EQ(m_events.selection_changes.size(), 4u);
}

TEST_F(QtViewsTest, ADropListChangesOnlyByTheUser) {
    OpenOverMain(res::IDD_CATALOG);
    auto* keys = Find<QComboBox>(res::IDC_KEYMODE);
    EXPECT_FALSE(keys->isEditable());
    // A plain QComboBox picks its first item as soon as it is filled. Here a filled list has to
    // stand at -1, with nothing chosen.
    m_layer.SetComboItems(res::IDC_KEYMODE, {kSoftSjis, "7", "14"});
    EXPECT_EQ(keys->count(), 3);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), -1);
    m_layer.SetComboSelection(res::IDC_KEYMODE, 0);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), 0);
    EXPECT_EQ(m_layer.GetControlText(res::IDC_KEYMODE), kSoftSjis);
    // The list has three items, so index 5 is out of range and clears the choice.
    m_layer.SetComboSelection(res::IDC_KEYMODE, 5);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), -1);
    m_layer.SetComboSelection(res::IDC_KEYMODE, 1);
    EXPECT_TRUE(m_events.changes.empty());

    // Down goes from item 1, set just above, to item 2. It is the first change recorded, since the
    // calls before it came from the program.
    Key(keys, Qt::Key_Down);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), 2);
    EXPECT_EQ(m_events.changes, std::vector<int>{res::IDC_KEYMODE});
}

TEST_F(QtViewsTest, AnEditableComboKeepsItsTextAndChangesOnlyByTheUser) {
    OpenOverMain(res::IDD_TABLES);
    auto* address = Find<QComboBox>(res::IDC_TABLEADDRESS);
    EXPECT_TRUE(address->isEditable());
    // The text is set before the items, so this checks that filling the list leaves it alone. It
    // equals no item, so the selection is -1.
    m_layer.SetControlText(res::IDC_TABLEADDRESS, "https://a.example/table.html");
    m_layer.SetComboItems(res::IDC_TABLEADDRESS, {"https://b.example/", "https://c.example/"});
    EXPECT_EQ(m_layer.GetControlText(res::IDC_TABLEADDRESS), "https://a.example/table.html");
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_TABLEADDRESS), -1);
    m_layer.SetComboSelection(res::IDC_TABLEADDRESS, 1);
    EXPECT_EQ(m_layer.GetControlText(res::IDC_TABLEADDRESS), "https://c.example/");
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_TABLEADDRESS), 1);
    m_layer.SetControlPath(res::IDC_TABLEADDRESS, "/" + kFumenUtf8);
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_TABLEADDRESS), "/" + kFumenUtf8);
    m_layer.SetControlText(res::IDC_TABLEADDRESS, "");
    EXPECT_TRUE(m_events.changes.empty());

    // Typed text stays as typed: no item completes it.
    Type(address->lineEdit(), "https://b");
    EXPECT_EQ(m_layer.GetControlText(res::IDC_TABLEADDRESS), "https://b");
    EXPECT_EQ(m_events.changes.size(), 9u);
    EXPECT_EQ(address->count(), 2);
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_TABLEADDRESS), -1);
    // Choosing from the list is the user's change too.
    Key(address, Qt::Key_Up);
    EXPECT_EQ(m_layer.GetControlText(res::IDC_TABLEADDRESS), "https://b.example/");
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_TABLEADDRESS), 0);
    // The nine typed characters and the one choice from the list.
    EXPECT_EQ(m_events.changes.size(), 10u);
}

TEST_F(QtViewsTest, AnEditBoxChangesOnlyByTheUser) {
    OpenOverMain(res::IDD_CATALOG);
    m_layer.SetControlText(res::IDC_FILTER, kSoftSjis);
    EXPECT_TRUE(m_events.changes.empty());
    // Two keys give two reports of the same id. The typed letters follow the text already there,
    // and the whole reads back in Shift_JIS.
    Type(Find<QLineEdit>(res::IDC_FILTER), "ab");
    EXPECT_EQ(m_events.changes, (std::vector<int>{res::IDC_FILTER, res::IDC_FILTER}));
    EXPECT_EQ(m_layer.GetControlText(res::IDC_FILTER), kSoftSjis + "ab");
}

// A label shows what it is given as it stands: a table's name from the
// network is no markup to draw or link to follow.
TEST_F(QtViewsTest, ALabelShowsMarkupAsItsCharacters) {
    OpenOverMain(res::IDD_TABLES);
    const Text markup("<b>x</b> <a href=\"http://example.com/\">y</a> <img src=\"/etc/x.png\">");
    m_layer.SetControlText(res::IDC_TABLESTATUS, markup);
    auto* label = Find<QLabel>(res::IDC_TABLESTATUS);
    // QLabel otherwise guesses from the text whether it is markup, and this one would be taken for
    // it.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().toStdString(), std::string(markup));
    EXPECT_EQ(m_layer.GetControlText(res::IDC_TABLESTATUS), markup);

    // So does the stop box, which names files and tables.
    std::optional<Qt::TextFormat> format;
    // Reads the format from the box itself when the layer asks for an answer, so nothing has to be
    // closed by hand.
    m_layer.AnswerMessageBoxesWith([&](QMessageBox& box) { format = box.textFormat(); });
    m_layer.ShowStopMessage(markup);
    EXPECT_EQ(format, Qt::PlainText);
}

// Makes the window 120 wider and 80 taller and compares four controls. The filter box stays, the
// count widens, the list grows both ways, and the close button moves with the corner without
// growing.
TEST_F(QtViewsTest, ResizingMovesAndGrowsTheControlsAsFlagged) {
    OpenOverMain(res::IDD_CATALOG);
    const QSize template_size = m_dialog->size();
    // The template's size is the smallest allowed, so the controls are never pushed closer
    // together than they were laid out.
    EXPECT_EQ(m_dialog->minimumSize(), template_size);
    EXPECT_NE(m_dialog->maximumSize(), template_size);
    EXPECT_TRUE(m_dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The main window does not resize.
    EXPECT_EQ(m_main->minimumSize(), m_main->maximumSize());

    const auto geometry = [&](int id) { return m_dialog->Control(id)->geometry(); };
    const QRect filter = geometry(res::IDC_FILTER);
    const QRect shown = geometry(res::IDC_SHOWN);
    const QRect list = geometry(res::IDC_LIST);
    const QRect close = geometry(IDCANCEL);
    m_dialog->resize(template_size + QSize(120, 80));
    QApplication::processEvents();
    ASSERT_EQ(m_dialog->size(), template_size + QSize(120, 80));
    EXPECT_EQ(geometry(res::IDC_FILTER), filter);
    // adjusted() with zeros first moves only the right and bottom edges, so the control grows;
    // translated(), used for the close button, keeps its size.
    EXPECT_EQ(geometry(res::IDC_SHOWN), shown.adjusted(0, 0, 120, 0));
    EXPECT_EQ(geometry(res::IDC_LIST), list.adjusted(0, 0, 120, 80));
    EXPECT_EQ(geometry(IDCANCEL), close.translated(120, 80));

    // Back to the template's size, everything is where it began.
    m_dialog->resize(template_size);
    QApplication::processEvents();
    EXPECT_EQ(geometry(res::IDC_LIST), list);
    EXPECT_EQ(geometry(IDCANCEL), close);
}

// A screen reader names each box by the label before it.
TEST_F(QtViewsTest, BoxesAreNamedByTheirLabels) {
    const struct {
        int dialog;
        int id;
        QString name;
    } cases[] = {
        {res::IDD_CATALOG, res::IDC_FILTER, QStringLiteral("絞り込み")},
        {res::IDD_CATALOG, res::IDC_KEYMODE, QStringLiteral("キー")},
        {res::IDD_CATALOG, res::IDC_LIST, QString()},  // its label is empty
        {res::IDD_TABLES, res::IDC_TABLEADDRESS, QStringLiteral("難易度表")},
    };
    for (const auto& c : cases) {
        // A layer and a window for each row, as the rows come from two templates. The names are
        // there once the window is open; it need not be shown.
        ui::QtWindowLayer layer;
        QuietEvents events;
        const std::unique_ptr<ui::QtDialog> dialog = layer.Open(c.dialog, events);
        EXPECT_EQ(dialog->Control(c.id)->accessibleName(), c.name) << c.id;
    }
}

TEST_F(QtViewsTest, TheClipboardGetsTheTextAsGiven) {
    OpenOverMain(res::IDD_CATALOG);
    // A tab and CRLF line ends, as between the columns and rows of a table, have to come back
    // unchanged.
    const std::string text = kFumenUtf8 + "\t150\r\nb\t7\r\n";
    m_layer.CopyToClipboard(text);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
}

// The addresses differ from a web address in one way or another: another scheme, a missing colon,
// no scheme at all, no host, or a space in the host. The empty address and the empty folder are
// refused too.
TEST_F(QtViewsTest, OnlyWebAddressesAreOpened) {
    OpenOverMain(res::IDD_TABLES);
    // Every one is refused before any program is started.
    for (const char* address :
         {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.com", "ftp://example.com/",
          "smb://example.com/share", "http//example.com", "/table.html", "example.com/table.html",
          "", "http://", "https://exa mple.com/"}) {
        EXPECT_FALSE(m_layer.OpenAddress(address)) << address;
    }
    EXPECT_FALSE(m_layer.OpenFolder(""));
}

}  // namespace
}  // namespace korvel
