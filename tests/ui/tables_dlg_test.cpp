// CTablesDlg over the fake window layer, on a real collection of charts in a
// temporary folder and real table files beside it (on Linux, served over
// HTTP too): what a comparison shows, keeps and opens, and what a stopped
// or failed one leaves alone.
#include "tables_dlg.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_digest.h"
#include "fake_window_layer.h"
#include "file_bytes.h"
#include "list_command.h"
#include "lister_dlg.h"
#include "resource.h"
#include "temp_tree.h"
#include "text/cp932_codec.h"

#ifndef _WIN32
#include "table_server.h"
#endif

namespace korvel {
namespace {

using Json = nlohmann::json;
using testing::FakeWindowLayer;
using testing::ReadWholeFile;
using testing::TempTree;
namespace res = korvel::res;

// Drives the table comparison window over a fake window layer and checks what its controls hold
// afterwards. The fixture writes charts and tables into two temporary trees; Open builds the
// dialog on the charts folder, Compare types an address and presses the button, and Shown and
// Status read the outcome back from the fake. Open has to come first, since the other steps go
// through m_dlg. Digests in the tables are computed from the same bytes as the chart files, so the
// two match. The closing tests hold the window against the list command's CSV and open it from the
// main window.
ChartHashes DigestsOf(const std::string& bytes) {
    ChartDigest digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Finish();
}

// The cast matters: toupper is undefined for a negative char. The argument is a copy, so the
// caller's digest keeps its case.
std::string Upper(std::string hex) {
    for (char& c : hex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex;
}

// Literals in this source are UTF-8 while the window's texts are CP932, so an expected text has to
// be converted before it is compared with a control's.
Text Sjis(const char* utf8) {
    return cp932::FromUtf8Literal(utf8);
}

// The three charts differ in their bytes, which gives each its own digests. Tests take the digests
// from these constants, so a changed text here changes charts and tables together.
const std::string kOne = "#TITLE One\r\n#PLAYLEVEL 1\r\n";
const std::string kTwo = "#TITLE Two\r\n#PLAYLEVEL 2\r\n";
const std::string kMine = "#TITLE Mine\r\n";
const std::string kFumen = "\xe8\xad\x9c\xe9\x9d\xa2";  // 譜面, a folder's name in UTF-8

// A path relative to the collection's folder ("/" between names) as the
// window shows it: with the system's separator.
std::string Rel(std::string path) {
    std::replace(path.begin(), path.end(), '/', testing::kSeparator);
    return path;
}

// The folder need not exist: one test passes a path that was never created and expects the failure
// only when it compares.
fs::FolderPath FolderOf(const std::string& path) {
    const fs::NativeString native = testing::ToNative(path);
    return fs::ResolveFolder(native, fs::PathToText(native));
}

using Rows = std::vector<std::string>;

// Charts and tables live in separate trees, so a table file a test adds never becomes part of the
// collection being compared.
class TablesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One in two places, Two deep down as a .pms (a list of the juke
        // layout would see neither), a chart of no table.
        m_tree.File("charts/PackA/one/one.bms", kOne);
        // The same bytes as PackA's chart, so one digest has two places. The folder's name is not
        // ASCII, which also takes the path through the conversion to the window's text.
        m_tree.File("charts/" + kFumen + "/one.bms", kOne);
        m_tree.File("charts/PackB/x/y/two.pms", kTwo);
        m_tree.File("charts/PackA/mine/mine.bms", kMine);

        // Upper-case digests, an entry owned by its SHA-256 alone, one of no
        // chart, one with no hash; levels as numbers and texts; a course of
        // one owned chart and one missing.
        const Json header = {
            {"name", "Starlight"},
            {"symbol", "\xe2\x98\x85"},  // ★
            {"data_url", "data.json"},
            {"level_order", {"2", "1"}},
            {"course",
             {{{"name", "Dan"}, {"md5", {DigestsOf(kOne).md5.str(), std::string(32, 'e')}}}}}};
        // Of these four entries One and Two are owned, Gone is missing and the last has no hash to
        // look up. That is where the later "2 / 4" with 1 lacking a hash comes from; the course
        // adds nothing to it.
        const Json data = {{{"level", 1},
                            {"title", "One"},
                            {"artist", "Ann"},
                            {"md5", Upper(DigestsOf(kOne).md5.str())}},
                           {{"level", "2"},
                            {"title", "Two"},
                            {"artist", "Bo"},
                            {"sha256", DigestsOf(kTwo).sha256.str()},
                            {"url", "javascript:alert(1)"}},
                           {{"level", "2"},
                            {"title", "Gone"},
                            {"artist", "Cy"},
                            {"md5", std::string(32, 'a')},
                            {"url", "https://example.com/gone.zip"},
                            {"url_diff", "https://example.com/gone-diff.zip"}},
                           {{"level", "3"}, {"title", "No hash"}}};
        // The page leads to the header by its bmstable meta tag, and the header to the data by
        // data_url, both relative names. A test can therefore start from index.html or from
        // header.json and reach the same entries.
        m_tables.File("star/index.html",
                      "<html><head>\n<meta name=\"bmstable\" content=\"header.json\">\n</head>"
                      "</html>\n");
        m_tables.File("star/header.json", header.dump());
        m_tables.File("star/data.json", data.dump());
        // A second table with a single owned entry, for tests that need another address to
        // compare.
        m_tables.File("other/header.json",
                      Json{{"name", "Other"}, {"symbol", "o"}, {"data_url", "d.json"}}.dump());
        m_tables.File(
            "other/d.json",
            Json::array({{{"title", "Mine"}, {"level", "1"}, {"md5", DigestsOf(kMine).md5.str()}}})
                .dump());
    }

    // OnInitDialog is called by hand because the dialog is built directly and not shown as a modal
    // window. The kept addresses are loaded at that point, so a test that prepares the store must
    // do so before Open.
    ui::CTablesDlg& Open() {
        m_dlg = std::make_unique<ui::CTablesDlg>(m_layer, FolderOf(m_tree.Path("charts")));
        m_dlg->OnInitDialog();
        return *m_dlg;
    }

    // Unless hold_background is set, the run is over when this returns, so a test may read the
    // controls at once. The button also serves as the stop button, so calling this during a held
    // run would stop that run.
    void Compare(const std::string& table) {
        m_layer.Type(res::IDC_TABLEADDRESS, table);
        m_dlg->OnCommand(res::IDC_COMPARE);
    }

    // Chooses row `level` of the levels grid, as a click does.
    void ChooseLevel(std::size_t level) {
        // The event carries only the grid's id, so the chosen row has to be in the fake before the
        // handler is called.
        m_layer.grids[res::IDC_LEVELS].selection = {level};
        m_dlg->OnGridSelectionChange(res::IDC_LEVELS);
    }

    // Every row of grid `id`, its cells joined by '|'.
    std::vector<std::string> Shown(int id) const {
        // An empty cell still gets its separator, so a row shows how many columns it has: an entry
        // with a title but no artist and no place reads "×|No hash||".
        std::vector<std::string> rows;
        for (std::size_t row = 0; row < m_layer.RowCount(id); ++row) {
            std::string line;
            for (std::size_t column = 0; column < m_layer.grids.at(id).columns.size(); ++column) {
                line += (column == 0 ? "" : "|") + m_layer.Cell(id, row, column);
            }
            rows.push_back(line);
        }
        return rows;
    }

    Text Status() const { return m_layer.GetControlText(res::IDC_TABLESTATUS); }

    TempTree m_tree;
    TempTree m_tables;
    FakeWindowLayer m_layer;
    // Declared after m_layer and so destroyed before it, which matters because the dialog is built
    // on that layer. It is empty until Open or the test itself makes a dialog.
    std::unique_ptr<ui::CTablesDlg> m_dlg;
};

// level_order is "2", "1", so ★2 leads although the data starts with an entry of level 1. Level 3
// is not named there and follows the ordered ones.
TEST_F(TablesDlgTest, ACompareShowsEachLevelAndCourseWithItsEntries) {
    Open();
    Compare(m_tables.Path("star/index.html"));
    ASSERT_TRUE(m_layer.stop_messages.empty()) << cp932::ToUtf8ForDisplay(m_layer.stop_messages[0]);

    EXPECT_EQ(Status(), Sjis("Starlight　：　所持 2 / 4 譜面（ハッシュなし 1）"));
    EXPECT_EQ(m_layer.GetControlText(res::IDC_COMPARE), Sjis("比較"));
    // One beep marks the end of the run, and a wait depth of 0 shows that the wait cursor was
    // released as often as it was set.
    EXPECT_EQ(m_layer.beeps, 1);
    EXPECT_EQ(m_layer.wait_depth, 0);
    // The table's order first, then the others, then the courses.
    EXPECT_EQ(Shown(res::IDC_LEVELS),
              (Rows{"★2|1 / 2", "★1|1 / 1", "★3|0 / 1", "コース: Dan|1 / 2"}));
    // The first level is chosen: an owned entry shows where it is, a missing
    // one its addresses.
    EXPECT_EQ(m_layer.GetGridSelection(res::IDC_LEVELS), std::vector<std::size_t>{0});
    // Two is found by its SHA-256, as its entry has no MD5. Being owned, it shows its path and not
    // the address its entry also carries.
    EXPECT_EQ(Shown(res::IDC_ENTRIES),
              (Rows{"○|Two|Bo|" + Rel("PackB/x/y/two.pms"),
                    "×|Gone|Cy|https://example.com/gone.zip https://example.com/gone-diff.zip"}));

    // Copies in two places are both shown.
    ChooseLevel(1);
    EXPECT_EQ(Shown(res::IDC_ENTRIES),
              (Rows{"○|One|Ann|" + Rel("PackA/one/one.bms; " + kFumen + "/one.bms")}));
    ChooseLevel(2);
    // An entry with no hash cannot be matched with a chart, so it counts as not owned and keeps
    // its row, with nothing after the title.
    EXPECT_EQ(Shown(res::IDC_ENTRIES), (Rows{"×|No hash||"}));
    // A course's charts by the table's entries, or by their digests.
    ChooseLevel(3);
    // The course gives One's MD5 in lower case and the table's entry gives it in upper case, yet
    // they meet, and the title and artist come from the entry. The digest of e's belongs to no
    // entry and no chart, so it stands in for the title.
    EXPECT_EQ(Shown(res::IDC_ENTRIES),
              (Rows{"○|One|Ann|" + Rel("PackA/one/one.bms; " + kFumen + "/one.bms"),
                    "×|" + std::string(32, 'e') + "||"}));
}

// The header is opened directly here, with no page before it. The nested course list has to come
// out flat, each course as a row of its own after the levels.
TEST_F(TablesDlgTest, ACourseOfSha256DigestsAndCoursesInGroups) {
    // Courses as a list of lists; one names its charts by SHA-256 alone, one
    // by MD5 a chart of the collection has but no entry of the table.
    const Json header = {
        {"name", "Groups"},
        {"symbol", "g"},
        {"data_url", "data.json"},
        {"course",
         {{{{"name", "Ess"}, {"sha256", {DigestsOf(kTwo).sha256.str(), std::string(64, 'f')}}}},
          {{{"name", "Em"}, {"md5", {Upper(DigestsOf(kMine).md5.str())}}}}}}};
    m_tables.File("groups/header.json", header.dump());
    m_tables.File("groups/data.json", Json::array({{{"level", "1"},
                                                    {"title", "Two"},
                                                    {"artist", "Bo"},
                                                    {"sha256", DigestsOf(kTwo).sha256.str()}}})
                                          .dump());
    Open();
    Compare(m_tables.Path("groups/header.json"));
    ASSERT_TRUE(m_layer.stop_messages.empty()) << cp932::ToUtf8ForDisplay(m_layer.stop_messages[0]);
    EXPECT_EQ(Shown(res::IDC_LEVELS), (Rows{"g1|1 / 1", "コース: Ess|1 / 2", "コース: Em|1 / 1"}));
    ChooseLevel(1);
    // Two gets its title through its SHA-256, while the digest of f's has neither entry nor chart
    // and is shown as it is.
    EXPECT_EQ(Shown(res::IDC_ENTRIES),
              (Rows{"○|Two|Bo|" + Rel("PackB/x/y/two.pms"), "×|" + std::string(64, 'f') + "||"}));
    ChooseLevel(2);
    // Ownership is looked up in the collection itself, so a chart the table does not list still
    // counts as owned. There is no entry to name it, so its digest takes the title's place, in
    // lower case although the header wrote it in upper case.
    EXPECT_EQ(Shown(res::IDC_ENTRIES),
              (Rows{"○|" + DigestsOf(kMine).md5.str() + "||" + Rel("PackA/mine/mine.bms")}));
}

TEST_F(TablesDlgTest, MissingOnlyShowsTheEntriesNotOwned) {
    Open();
    Compare(m_tables.Path("star/header.json"));
    // The box's state and its command are separate steps in the fake. The state goes first, so
    // that the handler finds the new value.
    m_layer.checks[res::IDC_MISSINGONLY] = true;
    m_dlg->OnCommand(res::IDC_MISSINGONLY);
    EXPECT_EQ(Shown(res::IDC_ENTRIES),
              (Rows{"×|Gone|Cy|https://example.com/gone.zip https://example.com/gone-diff.zip"}));
    // It holds for the next level chosen too.
    ChooseLevel(1);
    // Level ★1 holds only One, which is owned, so the filter leaves an empty grid.
    EXPECT_EQ(m_layer.RowCount(res::IDC_ENTRIES), 0u);
    ChooseLevel(3);
    // The filter works on courses as well: One drops out and the missing digest remains.
    EXPECT_EQ(Shown(res::IDC_ENTRIES), (Rows{"×|" + std::string(32, 'e') + "||"}));

    m_layer.checks[res::IDC_MISSINGONLY] = false;
    m_dlg->OnCommand(res::IDC_MISSINGONLY);
    // The course is still the chosen row, so clearing the box brings One back beside the missing
    // digest, two rows, with no new choice of level.
    EXPECT_EQ(m_layer.RowCount(res::IDC_ENTRIES), 2u);
}

TEST_F(TablesDlgTest, TheAddressesUsedAreKeptLastFirstAtMostTen) {
    // What a damaged store may hold: nothing, a control character, the same
    // address twice.
    auto& kept = m_layer.kept.paths;
    // The store has to be filled before Open, which reads it. Slots 1, 2 and 3 are the bad ones:
    // empty, holding a line end, and repeating slot 0.
    kept["TableAddress0"] = testing::ToNative("https://a.example/t.html");
    kept["TableAddress1"] = testing::ToNative("");
    kept["TableAddress2"] = testing::ToNative("https://b.example/\n");
    kept["TableAddress3"] = testing::ToNative("https://a.example/t.html");
    for (int i = 4; i < 10; ++i) {
        kept["TableAddress" + std::to_string(i)] =
            testing::ToNative("https://" + std::to_string(i) + ".example/");
    }
    Open();
    // A reference to the fake's own list, so the checks below see every later change without
    // fetching it again.
    const auto& items = m_layer.combo_items[res::IDC_TABLEADDRESS];
    // Ten slots less the three bad ones leave seven, and slot 4 moves up to index 1.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0], Text("https://a.example/t.html"));
    EXPECT_EQ(items[1], Text("https://4.example/"));
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_TABLEADDRESS),
              testing::ToNative("https://a.example/t.html"));

    // Compared: first, the others after it.
    const std::string other = m_tables.Path("other/header.json");
    Compare(other);
    // A new address goes in front and nothing falls out yet: 7 + 1 = 8.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0], fs::PathToText(testing::ToNative(other)));
    EXPECT_EQ(items[1], Text("https://a.example/t.html"));
    EXPECT_EQ(m_layer.combo_selection[res::IDC_TABLEADDRESS], 0);

    // Ten at most: the oldest goes; one used again moves up, not in twice.
    const std::string star = m_tables.Path("star/header.json");
    // A copy of the other table under a new address. The list goes by address and not by content,
    // so it counts as a further table. Its data file is copied too because data_url is relative to
    // the header.
    m_tables.File("third/header.json", ReadWholeFile(other));
    m_tables.File("third/d.json", ReadWholeFile(m_tables.Path("other/d.json")));
    // From eight addresses, the page and the star header make ten. The third table would make
    // eleven, so 9.example at the end goes. The last one is in the list already and only moves to
    // the front, which leaves other, third, star, index, a.example and then 4 to 8.
    for (const std::string& table :
         {m_tables.Path("star/index.html"), star, m_tables.Path("third/header.json"), other}) {
        Compare(table);
    }
    ASSERT_TRUE(m_layer.stop_messages.empty());
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], fs::PathToText(testing::ToNative(other)));
    EXPECT_EQ(items[2], fs::PathToText(testing::ToNative(star)));
    EXPECT_EQ(items[4], Text("https://a.example/t.html"));
    EXPECT_EQ(items[9], Text("https://8.example/"));

    // A window opened anew shows the same list, from the store.
    ui::CTablesDlg again(m_layer, FolderOf(m_tree.Path("charts")));
    // This has to be a copy. The second dialog fills the same combo box in the same layer, and
    // items would then be compared with itself.
    const std::vector<Text> before = items;
    again.OnInitDialog();
    // Equality also shows that opening replaces the list and does not add to what the combo box
    // held.
    EXPECT_EQ(m_layer.combo_items[res::IDC_TABLEADDRESS], before);
    EXPECT_EQ(m_layer.kept.paths["TableAddress9"], testing::ToNative("https://8.example/"));
}

// A first comparison runs to its end so that there is a result to lose; each control is then
// compared with its state before the stopped run.
TEST_F(TablesDlgTest, StopEndsAHeldRunAndChangesNothing) {
    Open();
    Compare(m_tables.Path("star/header.json"));
    const Rows levels = Shown(res::IDC_LEVELS);
    const Rows entries = Shown(res::IDC_ENTRIES);
    const Text status = Status();
    const std::size_t kept = m_layer.combo_items[res::IDC_TABLEADDRESS].size();

    // Held work waits until RunHeld, which lets the test look at the window in the middle of a
    // run.
    m_layer.hold_background = true;
    Compare(m_tables.Path("other/header.json"));
    EXPECT_TRUE(m_dlg->IsRunning());
    EXPECT_EQ(m_layer.GetControlText(res::IDC_COMPARE), Sjis("中止"));
    for (const int id :
         {res::IDC_TABLEADDRESS, res::IDC_LEVELS, res::IDC_ENTRIES, res::IDC_MISSINGONLY}) {
        EXPECT_FALSE(m_layer.IsEnabled(id)) << id;
    }
    // The compare button stays enabled because it is the only way to stop from this row of
    // controls; its text has changed to say so.
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_COMPARE));
    m_dlg->OnCommand(res::IDC_COMPARE);  // 中止
    // The stop was asked for before the held work got its turn. Only after that work has been run
    // does the window count as idle again.
    m_layer.RunHeld();

    EXPECT_FALSE(m_dlg->IsRunning());
    EXPECT_EQ(m_layer.GetControlText(res::IDC_COMPARE), Sjis("比較"));
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_LEVELS));
    EXPECT_EQ(Shown(res::IDC_LEVELS), levels);
    EXPECT_EQ(Shown(res::IDC_ENTRIES), entries);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(m_layer.combo_items[res::IDC_TABLEADDRESS].size(), kept);
    EXPECT_TRUE(m_layer.stop_messages.empty());
    EXPECT_EQ(m_layer.wait_depth, 0);
}

TEST_F(TablesDlgTest, AStopAsksTheRunToEndAtItsNextStep) {
    Open();
    // Stopped at the first step after the table is read.
    m_dlg->m_runHookForTesting = [this](std::int32_t step) {
        // The check of IsRunning is needed because the same command starts a comparison when none
        // is running; without it a late call of the hook could begin a new run.
        if (step == 1 && m_dlg->IsRunning()) {
            m_dlg->OnCommand(res::IDC_COMPARE);
        }
    };
    Compare(m_tables.Path("star/header.json"));
    EXPECT_FALSE(m_dlg->IsRunning());
    // No comparison had finished before, so after the stop there is no view, no status, and no
    // address put into the list.
    EXPECT_EQ(m_dlg->View(), nullptr);
    EXPECT_EQ(m_layer.RowCount(res::IDC_LEVELS), 0u);
    EXPECT_EQ(Status(), Text());
    EXPECT_TRUE(m_layer.combo_items[res::IDC_TABLEADDRESS].empty());
}

TEST_F(TablesDlgTest, ClosingDuringARunStopsItFirst) {
    Open();
    m_layer.hold_background = true;
    Compare(m_tables.Path("star/header.json"));
    // Cancelling while work is held must not end the dialog yet, as the run still belongs to it.
    // The end comes once the held work has been run.
    m_dlg->OnCommand(IDCANCEL);
    EXPECT_TRUE(m_layer.ended_with.empty());
    m_layer.RunHeld();
    // The dialog ends exactly once and with the code of the button pressed, though the end was put
    // off.
    EXPECT_EQ(m_layer.ended_with, std::vector<int>{IDCANCEL});
    EXPECT_EQ(m_dlg->View(), nullptr);
}

TEST_F(TablesDlgTest, ATableThatCannotBeReadShowsAStopBoxAndKeepsTheResult) {
    // The text breaks off after data_url, so the file is there but is not valid JSON.
    m_tables.File("bad/header.json", "{\"name\": \"Bad\", \"data_url\": ");
    Open();
    Compare(m_tables.Path("star/header.json"));
    const Rows levels = Shown(res::IDC_LEVELS);
    const Rows entries = Shown(res::IDC_ENTRIES);
    const std::vector<Text> kept = m_layer.combo_items[res::IDC_TABLEADDRESS];

    // Three ways to fail: a file that does not parse, one that does not exist, and an address of
    // blanks only. Blanks count as something typed and end in the reading error, unlike the empty
    // box further down.
    for (const std::string& table : {m_tables.Path("bad/header.json"),
                                     m_tables.Path("nowhere/header.json"), std::string("   ")}) {
        SCOPED_TRACE(table);
        // The fake gathers messages, so they are cleared for each table to make the count of one
        // hold.
        m_layer.stop_messages.clear();
        Compare(table);
        ASSERT_EQ(m_layer.stop_messages.size(), 1u);
        const Text& message = m_layer.stop_messages[0];
        // rfind with position 0 tests for a beginning only, since the reason after this sentence
        // differs from case to case.
        EXPECT_EQ(message.rfind(Sjis("難易度表を読めませんでした。"), 0), 0u)
            << cp932::ToUtf8ForDisplay(message);
        EXPECT_EQ(Status(), message);
        EXPECT_EQ(Shown(res::IDC_LEVELS), levels);
        EXPECT_EQ(Shown(res::IDC_ENTRIES), entries);
        EXPECT_EQ(m_layer.combo_items[res::IDC_TABLEADDRESS], kept);
        EXPECT_FALSE(m_dlg->IsRunning());
        EXPECT_TRUE(m_layer.IsEnabled(res::IDC_LEVELS));
    }

    // Nothing typed: nothing runs.
    m_layer.stop_messages.clear();
    // An empty box has a message of its own, which asks for an address and does not report a table
    // that could not be read.
    Compare("");
    ASSERT_EQ(m_layer.stop_messages.size(), 1u);
    EXPECT_EQ(m_layer.stop_messages[0], Sjis("難易度表のアドレスかファイルを入力してください。"));
}

TEST_F(TablesDlgTest, AFolderGoneSinceItsSearchShowsAStopBox) {
    // The folder was never created, and opening the window on it still works; the failure belongs
    // to the comparison.
    m_dlg = std::make_unique<ui::CTablesDlg>(m_layer, FolderOf(m_tree.Path("gone")));
    m_dlg->OnInitDialog();
    Compare(m_tables.Path("star/header.json"));
    ASSERT_EQ(m_layer.stop_messages.size(), 1u);
    const std::string message = cp932::ToUtf8ForDisplay(m_layer.stop_messages[0]);
    EXPECT_NE(message.find("gone"), std::string::npos) << message;
    // The table itself is readable here, so the message comes from the collection. The address is
    // not kept all the same: that takes a comparison that succeeds.
    EXPECT_EQ(Status(), m_layer.stop_messages[0]);
    EXPECT_EQ(m_dlg->View(), nullptr);
    EXPECT_FALSE(m_dlg->IsRunning());
    EXPECT_TRUE(m_layer.combo_items[res::IDC_TABLEADDRESS].empty());
}

TEST_F(TablesDlgTest, OnlyPlainWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/a.zip", true},
        {"HTTP://example.com/b?x=1&y=%20", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>x</script>", false},
        {"https://example.com/a b.zip", false},
        {"https://example.com/\x01.zip", false},
        {"https://example.com/\x7f", false},
        {"https://\xe4\xbe\x8b.jp/", false},  // 例.jp, not ASCII
        {"https://", false},
        {"http:example.com", false},
        {" https://example.com/", false},
    };
    // No chart has this MD5, so every entry is missing and activating it goes to its address, not
    // to a folder. All share level 9, the only level and so the one chosen at first, which makes
    // row n the case n. The shared digest does not merge them.
    Json data = Json::array();
    for (const Case& c : cases) {
        data.push_back(
            {{"level", "9"}, {"title", c.url}, {"md5", std::string(32, 'b')}, {"url", c.url}});
    }
    m_tables.File("links/header.json",
                  Json{{"name", "Links"}, {"symbol", "l"}, {"data_url", "data.json"}}.dump());
    m_tables.File("links/data.json", data.dump());
    Open();
    Compare(m_tables.Path("links/header.json"));
    // An assertion, because the loop below uses the row number for both the grid and the cases.
    ASSERT_EQ(m_layer.RowCount(res::IDC_ENTRIES), std::size(cases));
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        SCOPED_TRACE(cases[row].url);
        m_layer.opened_addresses.clear();
        m_layer.stop_messages.clear();
        m_dlg->OnGridActivate(res::IDC_ENTRIES, row);
        if (cases[row].opened) {
            // The address reaches the browser as the table wrote it, with HTTP still in capitals.
            EXPECT_EQ(m_layer.opened_addresses, std::vector<std::string>{cases[row].url});
            EXPECT_TRUE(m_layer.stop_messages.empty());
        } else {
            EXPECT_TRUE(m_layer.opened_addresses.empty());
            EXPECT_EQ(m_layer.stop_messages,
                      std::vector<Text>{Sjis("この譜面には開けるアドレスがありません。")});
        }
    }
}

TEST_F(TablesDlgTest, ActivatingAnEntryOpensItsFolderOrItsAddresses) {
    Open();
    Compare(m_tables.Path("star/header.json"));
    // Level ★2: Two, owned; Gone, missing with two addresses.
    m_dlg->OnGridActivate(res::IDC_ENTRIES, 0);
    // The folder opened is the one that holds the chart, not the collection's root and not the
    // file.
    EXPECT_EQ(m_layer.opened_folders,
              std::vector<fs::NativeString>{testing::ToNative(m_tree.Path("charts/PackB/x/y"))});
    m_dlg->OnGridActivate(res::IDC_ENTRIES, 1);
    // Both addresses open, url before url_diff. The list was not cleared after the owned entry, so
    // this also shows that Two's own address was not sent to the browser.
    EXPECT_EQ(m_layer.opened_addresses,
              (std::vector<std::string>{"https://example.com/gone.zip",
                                        "https://example.com/gone-diff.zip"}));
    EXPECT_TRUE(m_layer.stop_messages.empty());

    // Where nothing starts, the user is told.
    m_layer.open_fails = true;
    m_dlg->OnGridActivate(res::IDC_ENTRIES, 0);
    m_dlg->OnGridActivate(res::IDC_ENTRIES, 1);
    // Two messages in all: the missing entry has two addresses, yet a browser that does not start
    // is reported once.
    EXPECT_EQ(m_layer.stop_messages, (std::vector<Text>{Sjis("フォルダを開けませんでした。"),
                                                        Sjis("ブラウザを起動できませんでした。")}));
}

TEST_F(TablesDlgTest, CopyPutsTheSelectedRowsAsTabSeparatedLines) {
    // With an empty symbol the level is labelled by its bare name, "1" here. The entries carry no
    // hash, so none is owned.
    m_tables.File("tabs/header.json",
                  Json{{"name", "Tabs"}, {"symbol", ""}, {"data_url", "data.json"}}.dump());
    m_tables.File("tabs/data.json",
                  Json::array({{{"level", "1"}, {"title", "A\tB\r\nC"}, {"artist", "x"}},
                               {{"level", "1"}, {"title", "D"}, {"artist", "y"}},
                               {{"level", "1"}, {"title", "E"}, {"artist", "z"}}})
                      .dump());
    Open();
    Compare(m_tables.Path("tabs/header.json"));
    m_layer.grids[res::IDC_ENTRIES].selection = {0, 2};
    m_dlg->OnGridCopy(res::IDC_ENTRIES);
    // A tab or line end within a title would break the copied table, so each such character
    // becomes one space: the tab gives one, CR and LF give two. The empty address cell leaves the
    // tab at the end of each line.
    EXPECT_EQ(m_layer.clipboard, std::vector<std::string>{"×\tA B  C\tx\t\n×\tE\tz\t\n"});

    m_layer.grids[res::IDC_LEVELS].selection = {0};
    m_dlg->OnGridCopy(res::IDC_LEVELS);
    EXPECT_EQ(m_layer.clipboard.back(), "1\t0 / 3\n");
    // Nothing selected: the clipboard is left as it was.
    m_layer.grids[res::IDC_ENTRIES].selection.clear();
    m_dlg->OnGridCopy(res::IDC_ENTRIES);
    // Still the two texts copied before, so an empty selection adds no empty text.
    EXPECT_EQ(m_layer.clipboard.size(), 2u);
}

#ifndef _WIN32
TEST_F(TablesDlgTest, ATableOverHttpAndItsKeptCopyWhenTheSiteIsDown) {
    // Held by pointer so that the test can take the server down halfway, while the address stays
    // the same.
    auto server =
        std::make_unique<testing::TableServer>(KORVEL_PYTHON, KORVEL_TABLE_SERVER, m_tables.root());
    const std::string address = server->Address("/star/index.html");
    Open();
    Compare(address);
    ASSERT_TRUE(m_layer.stop_messages.empty()) << cp932::ToUtf8ForDisplay(m_layer.stop_messages[0]);
    EXPECT_EQ(Status(), Sjis("Starlight　：　所持 2 / 4 譜面（ハッシュなし 1）"));
    const Rows levels = Shown(res::IDC_LEVELS);
    // The address is kept as typed, not as the header or data address it led to.
    EXPECT_EQ(m_layer.combo_items[res::IDC_TABLEADDRESS], std::vector<Text>{Text(address)});

    // The site gone: the copies kept, and the status says so.
    server.reset();
    // The request now fails, and the table comes from what the first comparison stored. That one
    // must have succeeded for there to be a copy.
    Compare(address);
    ASSERT_TRUE(m_layer.stop_messages.empty()) << cp932::ToUtf8ForDisplay(m_layer.stop_messages[0]);
    EXPECT_EQ(
        Status().rfind(
            Sjis("Starlight　：　所持 2 / 4 譜面（ハッシュなし 1）　※取得できなかったため、"), 0),
        0u)
        << cp932::ToUtf8ForDisplay(Status());
    EXPECT_EQ(Shown(res::IDC_LEVELS), levels);

    // Never fetched: no copy, so a stop box.
    Compare("http://127.0.0.1:9/nothing.html");
    ASSERT_EQ(m_layer.stop_messages.size(), 1u);
    // The last result stays even though it came from a stored copy.
    EXPECT_EQ(Shown(res::IDC_LEVELS), levels);
}
#endif

// Everything written to `stream` since it was made.
std::string Contents(std::FILE* stream) {
    // Flushing and rewinding are required between writing to a stream and reading from it; without
    // them the read is undefined.
    std::fflush(stream);
    std::rewind(stream);
    std::string contents;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        // Only the bytes just read are added, as the last block is usually shorter than the
        // buffer.
        contents.append(buffer, got);
    }
    return contents;
}

// One CSV file's records, RFC 4180.
std::vector<std::vector<std::string>> ParseCsv(std::string text) {
    // A byte order mark would otherwise become part of the first cell.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::vector<std::vector<std::string>> records(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the second is skipped: "a""b" in
            // quotes gives a"b. A single quote ends the quoted part, within which commas and line
            // ends are plain text.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().push_back(std::move(cell));
            // A string that was moved from has no specified content, so it is cleared before the
            // next cell is gathered.
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.back().push_back(std::move(cell));
            cell.clear();
            // Each line end opens the next record at once, so a text of two lines leaves three
            // records, the last one empty.
            records.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    // This relies on the text ending with CRLF; without it the last record read would be the one
    // removed.
    records.pop_back();  // after the last line end
    return records;
}

std::string Joined(const std::string& text, char from, const std::string& to) {
    std::string joined;
    for (const char c : text) {
        // Both branches must have one type, hence the one-character string.
        joined += c == from ? to : std::string(1, c);
    }
    return joined;
}

TEST_F(TablesDlgTest, TheWindowShowsWhatKorvelListWrites) {
    // A second copy of Two, deeper and with another extension, so that this entry too has several
    // places to be joined.
    m_tree.File("charts/" + kFumen + "/deep/two.bme", kTwo);
    Open();
    const std::string table = m_tables.Path("star/index.html");
    Compare(table);
    ASSERT_NE(m_dlg->View(), nullptr);

    // Written beside the tables and not among the charts, so the output cannot disturb the
    // collection it describes.
    const std::string out = m_tables.Path("against.csv");
    const cli::Streams streams{std::tmpfile(), std::tmpfile()};
    ASSERT_EQ(
        cli::Main({testing::ToNative("--against"), testing::ToNative(table),
                   testing::ToNative("--format"), testing::ToNative("csv"), testing::ToNative("-o"),
                   testing::ToNative(out), testing::ToNative(m_tree.Path("charts"))},
                  streams),
        cli::kExitDone);
    // Read before closing, because a tmpfile is deleted when it is closed.
    const std::string err = Contents(streams.err);
    std::fclose(streams.out);
    std::fclose(streams.err);
    // The same counts as korvel-list's summary line.
    unsigned owned_count = 0;
    unsigned total = 0;
    unsigned no_hash = 0;
    const std::size_t summary = err.find("Starlight: ");
    ASSERT_NE(summary, std::string::npos) << err;
    // sscanf returns how many numbers it filled, so 3 means the whole summary was understood.
    ASSERT_EQ(
        std::sscanf(err.c_str() + summary, "Starlight: %u of %u charts owned (%u with no hash)",
                    &owned_count, &total, &no_hash),
        3)
        << err;
    EXPECT_EQ(Status(), Sjis("Starlight　：　所持 ") + std::to_string(owned_count) + " / " +
                            std::to_string(total) + Sjis(" 譜面（ハッシュなし ") +
                            std::to_string(no_hash) + Sjis("）"));
    const auto records = ParseCsv(ReadWholeFile(out));
    ASSERT_GT(records.size(), 1u);

    // The CSV's entries level by level, in its order, as the window's cells.
    const std::string symbol = "\xe2\x98\x85";
    // A vector of pairs and not a map, because the order of levels and of entries within them has
    // to stay that of the CSV.
    std::vector<std::pair<std::string, Rows>> by_level;
    // Record 0 is the line of column names.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& r = records[i];
        ASSERT_EQ(r.size(), 10u);
        const std::string label = symbol + r[1];
        auto level = std::find_if(by_level.begin(), by_level.end(),
                                  [&](const auto& l) { return l.first == label; });
        if (level == by_level.end()) {
            level = by_level.insert(by_level.end(), {label, {}});
        }
        const bool owned = r[4] == "1";
        // The CSV separates the places of one chart by line feeds, the window by "; ". A chart at
        // a and b is "a\nb" there and "a; b" here.
        std::string where = Joined(r[5], '\n', "; ");
        if (!owned) {
            where = r[8];
            // The second address is added only if there is one and it differs from the first, as
            // the window would show it; the blank goes in only when a first address precedes it.
            if (!r[9].empty() && r[9] != r[8]) {
                where += (where.empty() ? "" : " ") + r[9];
            }
        }
        level->second.push_back((owned ? "○|" : "×|") + r[2] + "|" + r[3] + "|" + where);
    }

    const Rows levels = Shown(res::IDC_LEVELS);
    std::size_t compared = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string label = levels[i].substr(0, levels[i].find('|'));
        const auto level = std::find_if(by_level.begin(), by_level.end(),
                                        [&](const auto& l) { return l.first == label; });
        if (level == by_level.end()) {
            // The CSV has no rows for courses, so a label it does not know is accepted only if it
            // is a course.
            EXPECT_EQ(label.rfind("コース: ", 0), 0u) << label;
            continue;
        }
        ChooseLevel(i);
        EXPECT_EQ(Shown(res::IDC_ENTRIES), level->second) << label;
        ++compared;
    }
    // Without this count a level missing from the window would go unnoticed, as the loop visits
    // only the rows the window has.
    EXPECT_EQ(compared, by_level.size());
}

// The main window's button.
class ShowTablesTest : public TablesDlgTest {};

TEST_F(ShowTablesTest, TheButtonOpensTheWindowOnTheFolderSearched) {
    ui::CListerDlg lister(m_layer);
    lister.OnInitDialog();
    // No folder: nothing to compare.
    lister.OnCommand(res::IDC_SHOWTABLES);
    // The command stops at the message, and no modal window was opened.
    EXPECT_EQ(m_layer.stop_messages, std::vector<Text>{Sjis("先にフォルダを選択してください。")});
    EXPECT_TRUE(m_layer.modal_templates.empty());

    const std::string table = m_tables.Path("star/header.json");
    Rows levels;
    m_layer.while_open[res::IDD_TABLES] = [&](ui::DialogEvents& events) {
        // Compare cannot be used here, since the main window makes this dialog itself and m_dlg is
        // empty. The rows are copied while the window is open, for the check that follows.
        m_layer.Type(res::IDC_TABLEADDRESS, table);
        events.OnCommand(res::IDC_COMPARE);
        levels = Shown(res::IDC_LEVELS);
    };
    // The folder box alone, then a search of it: the box may name another
    // folder afterwards, the window compares the one searched.
    for (const bool searched : {false, true}) {
        SCOPED_TRACE(searched);
        m_layer.Type(res::IDC_FOLDER, m_tree.Path("charts"));
        if (searched) {
            lister.OnCommand(res::IDC_SEARCH);
            // The tables' folder holds none of the charts, so a window that followed the box
            // instead of the search would show no owned entry.
            m_layer.Type(res::IDC_FOLDER, m_tables.root());
        }
        // Cleared so that the second pass cannot succeed on the rows of the first.
        levels.clear();
        lister.OnCommand(res::IDC_SHOWTABLES);
        EXPECT_EQ(m_layer.modal_templates.back(), res::IDD_TABLES);
        EXPECT_EQ(levels, (Rows{"★2|1 / 2", "★1|1 / 1", "★3|0 / 1", "コース: Dan|1 / 2"}));
    }
}

}  // namespace
}  // namespace korvel
