// CCatalogDlg over the fake window layer: the order and choice of rows a
// click or a filter makes, what a copy holds and which folder a double click
// opens; and the main window's 一覧 and its start on a folder, on real charts.
#include "catalog_dlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chart_rows.h"
#include "fake_window_layer.h"
#include "lister_dlg.h"
#include "resource.h"
#include "shared_texts.h"
#include "status_bytes.h"
#include "temp_tree.h"
#include "text/cp932_codec.h"

#ifndef _WIN32
#include "working_folder.h"
#endif

namespace korvel {
namespace {

using testing::FakeWindowLayer;
using testing::kLacks;
using testing::MakeDetails;
using testing::MakeRow;
using testing::TempTree;
using testing::WithDetails;
namespace res = korvel::res;

// One row of the fixture: its header values and, where it has them, its
// details.
struct Fixture {
    const char* juke;
    std::optional<Text> title;
    std::optional<Text> artist;
    std::optional<Text> genre;
    std::optional<Text> level;
    bool details;
    std::optional<KeyMode> keys;
    std::uint32_t notes;
    double bpm_min;
    double bpm_max;
    double length;
    std::vector<Text> missing;
};

// Six charts whose cells tell every kind of column apart: texts in mixed
// case, numbers of one and two digits, a level that is no number, empty
// cells, ties, and a row without details.
std::vector<ChartRow> SixRows() {
    const Fixture fixtures[] = {
        {"b",
         Text("banana"),
         Text("Zed"),
         kLacks,
         Text("10"),
         true,
         KeyMode::k7,
         10,
         150,
         150,
         65.0,
         {"a.wav"}},
        {"A",
         Text("Apple"),
         kLacks,
         Text("pop"),
         Text("2"),
         true,
         KeyMode::k5,
         2,
         90,
         180,
         600,
         {}},
        {"",
         Text("cherry"),
         Text("amy"),
         Text("Rock"),
         Text("\x81\x9A"),
         true,
         KeyMode::k14,
         1000,
         200,
         200,
         9.5,
         {"x.ogg", "y.ogg"}},  // level ★
        {"a",
         Text("apple"),
         Text("Bob"),
         Text("pop"),
         kLacks,
         true,
         std::nullopt,
         0,
         120,
         120,
         0,
         {}},
        {"C",
         kLacks,
         Text("bob"),
         Text("Jazz"),
         Text("2"),
         true,
         KeyMode::k10,
         2,
         150,
         150,
         65.4,
         {"b.wav"}},
        {"Extra",
         Text("Date"),
         Text("eve"),
         Text("Pop"),
         Text("12.5"),
         false,
         std::nullopt,
         0,
         0,
         0,
         0,
         {}},
    };
    std::vector<ChartRow> rows;
    for (std::size_t i = 0; i < std::size(fixtures); ++i) {
        const Fixture& f = fixtures[i];
        // A juke's chart lies in a song folder of the juke's folder.
        const std::string song = std::string(f.juke) + "/song-p" + std::to_string(i) + "/c.bms";
        ChartRow row = MakeRow(f.juke, "/bms/" + song, {f.genre, f.title, f.level, f.artist});
        row.entry.native = testing::ToNative(testing::JoinPath("/bms", song));
        if (f.details) {
            ChartDetails details = MakeDetails(f.missing);
            details.keys = f.keys;
            details.notes = f.notes;
            details.bpm = ChartBpm{f.bpm_min, f.bpm_min, f.bpm_max, f.bpm_min};
            details.length = f.length;
            row = WithDetails(std::move(row), details);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const ListLayout kLayout{"/bms", false, false, false, true, true};

class CatalogDlgTest : public ::testing::Test {
protected:
    void SetUp() override { m_dlg.OnInitDialog(); }

    // The rows shown, each as its number in SixRows.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        const ui::CatalogList& list = m_dlg.List();
        EXPECT_EQ(m_layer.RowCount(res::IDC_LIST), list.RowCount());
        for (std::size_t row = 0; row < list.RowCount(); ++row) {
            const Text& path = list.ShownRow(row).entry.path;
            shown.push_back(path[path.size() - 7] - '0');  // ".../song-pN/c.bms"
        }
        return shown;
    }
    std::string ShownCount() const {
        return cp932::ToUtf8ForDisplay(m_layer.GetControlText(res::IDC_SHOWN));
    }
    void Filter(const std::string& text, int key_choice) {
        m_layer.Type(res::IDC_FILTER, text);
        m_layer.SetComboSelection(res::IDC_KEYMODE, key_choice);
        m_dlg.OnControlChange(res::IDC_FILTER);
    }

    std::vector<ChartRow> m_rows = SixRows();
    FakeWindowLayer m_layer;
    ui::CCatalogDlg m_dlg{m_layer, m_rows, kLayout};
};

TEST_F(CatalogDlgTest, OpensOnEveryRowInTheRunsOrderUnderTheColumns) {
    const std::vector<ui::GridColumn>& columns = m_layer.grids[res::IDC_LIST].columns;
    const char* const titles[] = {
        "ジューク", "タイトル", "アーティスト", "ジャンル", "レベル",          "クリア",
        "キー",     "ノーツ",   "BPM",          "長さ",     "足りないファイル"};
    ASSERT_EQ(columns.size(), std::size(titles));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(cp932::ToUtf8ForDisplay(columns[i].title), titles[i]);
    }
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ShownCount(), "6 / 6 譜面");
    EXPECT_EQ(m_layer.grids[res::IDC_LIST].sort_column, -1);
    ASSERT_EQ(m_layer.combo_items[res::IDC_KEYMODE].size(), 7u);
    EXPECT_EQ(cp932::ToUtf8ForDisplay(m_layer.combo_items[res::IDC_KEYMODE][0]), "すべて");
    EXPECT_EQ(cp932::ToUtf8ForDisplay(m_layer.combo_items[res::IDC_KEYMODE][6]), "不明");
    EXPECT_EQ(m_layer.GetComboSelection(res::IDC_KEYMODE), 0);

    // The cells of one row with every column filled, as the screen asks.
    const std::vector<std::string> row0 = {"b",  "banana", "Zed", "",     "10",      "",
                                           "7K", "10",     "150", "1:05", "1: a.wav"};
    const std::vector<std::string> row2 = {
        "", "cherry", "amy", "Rock", "★", "", "14K", "1000", "200", "0:09", "2: x.ogg | y.ogg"};
    for (std::size_t column = 0; column < row0.size(); ++column) {
        EXPECT_EQ(m_layer.Cell(res::IDC_LIST, 0, column), row0[column]) << column;
        EXPECT_EQ(m_layer.Cell(res::IDC_LIST, 2, column), row2[column]) << column;
    }
    EXPECT_EQ(m_layer.Cell(res::IDC_LIST, 1, ui::kColumnBpm), "90-180");
    EXPECT_EQ(m_layer.Cell(res::IDC_LIST, 1, ui::kColumnLength), "10:00");
    EXPECT_EQ(m_layer.Cell(res::IDC_LIST, 5, ui::kColumnNotes), "");  // no details
}

TEST_F(CatalogDlgTest, SortsEveryKindOfColumnBothWaysWithEmptyCellsLast) {
    struct Case {
        std::size_t column;
        std::vector<int> ascending;
        std::vector<int> descending;
    };
    const Case cases[] = {
        // Texts: ASCII case ignored, ties in the order they had.
        {ui::kColumnJuke, {1, 3, 0, 4, 5, 2}, {5, 4, 0, 1, 3, 2}},
        {ui::kColumnTitle, {1, 3, 0, 2, 5, 4}, {5, 2, 0, 1, 3, 4}},
        {ui::kColumnGenre, {4, 1, 3, 5, 2, 0}, {2, 1, 3, 5, 4, 0}},
        // Levels as numbers (2 before 10), ★ after them, the missing last.
        {ui::kColumnLevel, {1, 4, 0, 5, 2, 3}, {5, 0, 1, 4, 2, 3}},
        {ui::kColumnKeys, {1, 0, 4, 2, 3, 5}, {2, 4, 0, 1, 3, 5}},
        {ui::kColumnNotes, {3, 1, 4, 0, 2, 5}, {2, 0, 1, 4, 3, 5}},
        {ui::kColumnBpm, {1, 3, 0, 4, 2, 5}, {2, 0, 4, 3, 1, 5}},
        {ui::kColumnLength, {3, 2, 0, 4, 1, 5}, {1, 0, 4, 2, 3, 5}},
        // By how many files are missing.
        {ui::kColumnMissing, {0, 4, 2, 1, 3, 5}, {2, 4, 0, 1, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        m_dlg.OnGridHeaderClick(res::IDC_LIST, c.column);
        EXPECT_EQ(Shown(), c.ascending);
        EXPECT_EQ(m_layer.grids[res::IDC_LIST].sort_column, static_cast<int>(c.column));
        EXPECT_TRUE(m_layer.grids[res::IDC_LIST].ascending);
        m_dlg.OnGridHeaderClick(res::IDC_LIST, c.column);
        EXPECT_EQ(Shown(), c.descending);
        EXPECT_FALSE(m_layer.grids[res::IDC_LIST].ascending);
        m_dlg.OnGridHeaderClick(res::IDC_LIST, c.column);  // a third click: ascending again
        EXPECT_EQ(Shown(), c.ascending);
    }
}

TEST_F(CatalogDlgTest, FiltersByTextAndKeyModeAndCountsTheRowsShown) {
    struct Case {
        const char* text;
        int keys;  // the index of the key-mode list
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"", 0, {0, 1, 2, 3, 4, 5}},
        {"APPLE", 0, {1, 3}},  // title, either case
        {"zed", 0, {0}},       // artist
        {"jAzZ", 0, {4}},      // genre
        {"extra", 0, {5}},     // juke
        {"song-p2", 0, {2}},   // path
        {"bms/", 0, {}},       // the search folder's name is in no row's path
        {"", 1, {1}},          // 5K
        {"", 3, {}},           // 9K
        {"", 4, {4}},          // 10K
        {"", 6, {3, 5}},       // unknown: no lane, or no details
        {"apple", 1, {1}},     // both at once
        {"apple", 2, {}},      // 7K
        {"nothing like it", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.keys));
        Filter(c.text, c.keys);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(ShownCount(), std::to_string(c.shown.size()) + " / 6 譜面");
    }
}

TEST_F(CatalogDlgTest, FilterAndSortKeepEachOther) {
    m_dlg.OnGridHeaderClick(res::IDC_LIST, ui::kColumnLevel);
    Filter("", 6);
    EXPECT_EQ(Shown(), (std::vector<int>{5, 3}));  // the sort's order, not the run's
    m_dlg.OnGridHeaderClick(res::IDC_LIST, ui::kColumnLevel);
    EXPECT_EQ(Shown(), (std::vector<int>{5, 3}));
    m_dlg.OnGridHeaderClick(res::IDC_LIST, ui::kColumnTitle);
    EXPECT_EQ(Shown(), (std::vector<int>{3, 5}));
    Filter("", 0);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 3, 0, 2, 5, 4}));
}

TEST_F(CatalogDlgTest, OnlyCloseEndsTheWindow) {
    m_dlg.OnCommand(IDOK);  // Enter in the filter's box
    EXPECT_TRUE(m_layer.ended_with.empty());
    m_dlg.OnCommand(IDCANCEL);
    EXPECT_EQ(m_layer.ended_with, std::vector<int>{IDCANCEL});
}

TEST_F(CatalogDlgTest, CountsAreGroupedByThousands) {
    std::vector<ChartRow> rows;
    rows.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        rows.push_back(MakeRow("J", "/bms/s/c.bms", {Text("G"), Text(i < 1234 ? "hit" : "miss")}));
    }
    FakeWindowLayer layer;
    ui::CCatalogDlg dlg(layer, rows, kLayout);
    dlg.OnInitDialog();
    EXPECT_EQ(cp932::ToUtf8ForDisplay(layer.GetControlText(res::IDC_SHOWN)),
              "20,000 / 20,000 譜面");
    layer.Type(res::IDC_FILTER, "HIT");
    dlg.OnControlChange(res::IDC_FILTER);
    EXPECT_EQ(cp932::ToUtf8ForDisplay(layer.GetControlText(res::IDC_SHOWN)), "1,234 / 20,000 譜面");
}

TEST_F(CatalogDlgTest, CopiesTheSelectedRowsUnderTheTitlesBetweenTabs) {
    m_rows[2].header.values[ChartHeader::kTitle] = "cher\try";  // a tab in a title
    m_dlg.OnGridHeaderClick(res::IDC_LIST, ui::kColumnTitle);   // 1, 3, 0, 2, 5, 4
    m_layer.grids[res::IDC_LIST].selection = {2, 3};
    m_dlg.OnGridCopy(res::IDC_LIST);
    const std::string end = ui::kCopyLineEnd;
    ASSERT_EQ(m_layer.clipboard.size(), 1u);
    EXPECT_EQ(
        m_layer.clipboard[0],
        "ジューク\tタイトル\tアーティスト\tジャンル\tレベル\tクリア\tキー\tノーツ\tBPM\t長さ\t"
        "足りないファイル" +
            end + "b\tbanana\tZed\t\t10\t\t7K\t10\t150\t1:05\t1: a.wav" + end +
            "\tcher ry\tamy\tRock\t★\t\t14K\t1000\t200\t0:09\t2: x.ogg | y.ogg" + end);

    m_layer.grids[res::IDC_LIST].selection.clear();
    m_dlg.OnGridCopy(res::IDC_LIST);
    EXPECT_EQ(m_layer.clipboard.size(), 1u);  // nothing selected, nothing copied
}

TEST_F(CatalogDlgTest, DoubleClickOpensTheFolderOfTheChartShown) {
    m_dlg.OnGridHeaderClick(res::IDC_LIST, ui::kColumnNotes);  // 3, 1, 4, 0, 2, 5
    m_dlg.OnGridActivate(res::IDC_LIST, 2);
    ASSERT_EQ(m_layer.opened_folders.size(), 1u);
    EXPECT_EQ(m_layer.opened_folders[0], testing::ToNative(testing::JoinPath("/bms", "C/song-p4")));
    EXPECT_TRUE(m_layer.stop_messages.empty());

    m_layer.open_fails = true;
    m_dlg.OnGridActivate(res::IDC_LIST, 0);
    ASSERT_EQ(m_layer.stop_messages.size(), 1u);
    EXPECT_NE(m_layer.stop_messages[0].find("song-p3"), Text::npos);

    m_dlg.OnGridActivate(res::IDC_LIST, 6);  // past the rows: nothing
    EXPECT_EQ(m_layer.opened_folders.size(), 2u);
}

// The main window's 一覧, and its start on a folder, over real charts.
class ListerCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.File("Juke/Song/a.bms", "#TITLE " + testing::kSoftSjis + "\r\n#PLAYLEVEL 3\r\n");
        m_tree.File("Juke/Song/b.bms", "#TITLE Two\r\n#PLAYLEVEL 12\r\n");
        m_tree.File("Other/Song/c.bme", "#TITLE Three\r\n");
    }

    // How many rows the list window showed when 一覧 opened it.
    std::optional<std::size_t> ShowList(FakeWindowLayer& layer, ui::CListerDlg& dlg) {
        std::optional<std::size_t> shown;
        layer.while_open[res::IDD_CATALOG] = [&layer, &shown](ui::DialogEvents&) {
            shown = layer.RowCount(res::IDC_LIST);
        };
        dlg.OnCommand(res::IDC_SHOWLIST);
        return shown;
    }

    TempTree m_tree;
    FakeWindowLayer m_layer;
};

TEST_F(ListerCatalogTest, ShowListIsOfferedExactlyWhenSaveIs) {
    ui::CListerDlg dlg(m_layer);
    dlg.OnInitDialog();
    const auto both = [this](bool enabled) {
        EXPECT_EQ(m_layer.IsEnabled(res::IDC_SHOWLIST), enabled);
        EXPECT_EQ(m_layer.IsEnabled(res::IDC_SAVE), enabled);
    };
    both(false);
    EXPECT_EQ(ShowList(m_layer, dlg), std::nullopt);  // nothing to show yet

    m_layer.Type(res::IDC_FOLDER, m_tree.root());
    dlg.OnCommand(res::IDC_SEARCH);
    both(false);
    dlg.OnCommand(res::IDC_MAKELIST);
    both(true);
    EXPECT_EQ(ShowList(m_layer, dlg), 2u);
    EXPECT_EQ(m_layer.modal_templates.back(), res::IDD_CATALOG);

    // Disabled while a run works, and back after it.
    m_layer.hold_background = true;
    dlg.OnCommand(res::IDC_MAKELIST);
    both(false);
    m_layer.RunHeld();
    both(true);

    // A new search drops the list of the one before.
    m_layer.hold_background = false;
    dlg.OnCommand(res::IDC_SEARCH);
    both(false);
    EXPECT_EQ(ShowList(m_layer, dlg), std::nullopt);
}

TEST_F(ListerCatalogTest, StartOnAFolderSearchesAndListsItWithTheKeptCheckBoxes) {
    m_layer.kept.numbers["all_formats"] = 1;
    ui::CListerDlg dlg(m_layer, testing::ToNative(m_tree.root()));
    dlg.OnInitDialog();
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_FOLDER), testing::ToNative(m_tree.root()));
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], testing::kSearchLabel + "3");
    ASSERT_EQ(dlg.m_rows.size(), 3u);
    EXPECT_EQ(dlg.m_rows[0].header.values[ChartHeader::kTitle], testing::kSoftSjis);
    EXPECT_TRUE(dlg.m_rows[0].details);  // what the list window shows
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], testing::kAnalysisLabel + "7");
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_SHOWLIST));
    EXPECT_TRUE(m_layer.stop_messages.empty());

    // Only once: a later search does not list by itself.
    dlg.OnCommand(res::IDC_SEARCH);
    EXPECT_TRUE(dlg.m_rows.empty());
}

#ifndef _WIN32
TEST_F(ListerCatalogTest, StartOnARelativeFolderKeepsItAbsolute) {
    const testing::WorkingFolder working(m_tree.Path("Juke"));
    ui::CListerDlg dlg(m_layer, fs::NativeString(".."));
    dlg.OnInitDialog();
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_FOLDER), m_tree.root());
    EXPECT_EQ(dlg.m_rows.size(), 2u);
    EXPECT_EQ(m_layer.kept.paths["folder"], m_tree.root());  // what the next start opens
}
#endif

TEST_F(ListerCatalogTest, StartOnAFolderThatIsNotThereListsNothing) {
    ui::CListerDlg dlg(m_layer, testing::ToNative(m_tree.Path("gone")));
    dlg.OnInitDialog();
    EXPECT_EQ(m_layer.stop_messages.size(), 1u);  // the search's, and no other
    EXPECT_FALSE(dlg.m_layout.has_value());
    EXPECT_FALSE(m_layer.IsEnabled(res::IDC_SHOWLIST));
}

TEST_F(ListerCatalogTest, StartWithoutAFolderRunsNothing) {
    ui::CListerDlg dlg(m_layer);
    m_layer.kept.paths["folder"] = testing::ToNative(m_tree.root());
    dlg.OnInitDialog();
    EXPECT_EQ(m_layer.wait_cursors, 0);
    EXPECT_FALSE(dlg.m_layout.has_value());
}

}  // namespace
}  // namespace korvel
