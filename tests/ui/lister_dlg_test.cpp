// CListerDlg over the fake window layer, on real folders and real Shift_JIS
// charts: what each command shows, writes and leaves alone.
#include "lister_dlg.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "chart_rows.h"
#include "fake_window_layer.h"
#include "file_bytes.h"
#include "listed_page.h"
#include "lister_app.h"
#include "resource.h"
#include "shared_texts.h"
#include "status_bytes.h"
#include "temp_tree.h"

#ifndef _WIN32
#include <sys/resource.h>

#include "deep_chain.h"
#include "resource_limit.h"
#include "working_folder.h"
#endif

namespace korvel {
namespace {

using testing::FakeWindowLayer;
using testing::kAnalysisLabel;
using testing::kSearchLabel;
using testing::TempTree;
namespace res = korvel::res;

const Text kNotFound =
    " \x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";  //  が見つかりません。
const Text kBadPath =
    " \x82\xcd\x96\xb3\x8c\xf8\x82\xc8\xca\xdf\xbd\x82\xc5\x82\xb7\x81\x42";  //  は無効なﾊﾟｽです。
const Text kUnexpected =
    " \x82\xd6\x82\xcc\xb1\xb8\xbe\xbd\x92\x86\x82\xc9\x97\x5c\x8a\xfa\x82\xb5\x82\xc8\x82\xa2"
    "\xb4\xd7\xb0\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";  //  へのｱｸｾｽ中に予期しないｴﾗｰが発生しました。
const Text kFumenSjis = "\x95\x88\x96\xca";                 // 譜面
const std::string kFumenUtf8 = "\xe8\xad\x9c\xe9\x9d\xa2";  // 譜面

// A chart with every header field, its title in Shift_JIS.
const std::string kFullChart =
    "#GENRE Pop\r\n#TITLE \x83\x5c\x83\x74\x83\x67\r\n#PLAYLEVEL 3\r\n#ARTIST Ann\r\n";  // ソフト
// A chart without #GENRE and #ARTIST: two missing fields.
const std::string kPartChart = "#TITLE Two\r\n#PLAYLEVEL 5\r\n";

std::size_t Count(const Text& text, TextView needle) {
    std::size_t count = 0;
    for (auto pos = text.find(needle); pos != Text::npos; pos = text.find(needle, pos + 1)) {
        ++count;
    }
    return count;
}

class ListerDlgTest : public ::testing::Test {
protected:
    void SetUp() override { m_dlg.OnInitDialog(); }

    // The juke layout: one chart in a first-level folder, one in a song folder
    // of the first-level folder «譜面».
    void LayOutTwoCharts() {
        m_tree.File("Top/a.bms", kFullChart);
        m_tree.File(kFumenUtf8 + "/Song/b.bms", kPartChart);
    }

    // Types `folder` (a path of the tests) into the folder box and searches.
    void Search(const std::string& folder) {
        m_layer.Type(res::IDC_FOLDER, folder);
        m_dlg.OnCommand(res::IDC_SEARCH);
    }

    TempTree m_tree;
    FakeWindowLayer m_layer;
    ui::CListerDlg m_dlg{m_layer};
};

TEST_F(ListerDlgTest, SubfoldersOffersTheJukeOptionsOnlyInTheJukeLayout) {
    m_layer.checks[res::IDC_SHOWCLEAR] = true;
    m_layer.checks[res::IDC_BYJUKE] = true;

    m_layer.checks[res::IDC_SUBFOLDERS] = true;  // the box toggles itself, then reports
    m_dlg.OnCommand(res::IDC_SUBFOLDERS);
    for (const int id : {res::IDC_SHOWCLEAR, res::IDC_BYJUKE}) {
        EXPECT_FALSE(m_layer.IsChecked(id)) << id;
        EXPECT_FALSE(m_layer.IsEnabled(id)) << id;
    }

    m_layer.checks[res::IDC_SUBFOLDERS] = false;
    m_dlg.OnCommand(res::IDC_SUBFOLDERS);
    for (const int id : {res::IDC_SHOWCLEAR, res::IDC_BYJUKE}) {
        EXPECT_FALSE(m_layer.IsChecked(id)) << id;
        EXPECT_TRUE(m_layer.IsEnabled(id)) << id;
    }
}

TEST_F(ListerDlgTest, SearchShowsTheCountOfChartsFound) {
    m_tree.Folder("empty");
    LayOutTwoCharts();
    m_tree.File(kFumenUtf8 + "/Song/deeper/c.bms", kFullChart);  // deeper than a song folder
    m_tree.File("loose.bms", kFullChart);                        // directly in the search folder
    // Deeper than the juke layout looks, and the path longer than 79 bytes.
    const std::string long_folder =
        "a/b/folder-name-long-enough-to-take-the-path-past-eighty-bytes";
    m_tree.File(long_folder + "/x.bms", kFullChart);
    struct Case {
        const char* what;
        std::string folder;
        bool subfolders;
        const char* count;
    };
    const Case cases[] = {
        {"empty folder", m_tree.Path("empty"), false, "0"},
        {"juke layout", m_tree.root(), false, "2"},
        {"all subfolders", m_tree.root(), true, "5"},
        {"folder path past 79 bytes", m_tree.Path(long_folder), true, "1"},
        {"Japanese folder name", testing::JoinPath(m_tree.root(), kFumenUtf8), true, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int beeps = m_layer.beeps;
        const int waits = m_layer.wait_cursors;
        m_layer.checks[res::IDC_SUBFOLDERS] = c.subfolders;
        Search(c.folder);
        EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + c.count);
        EXPECT_EQ(m_layer.beeps, beeps + 1);
        EXPECT_EQ(m_layer.wait_cursors, waits + 1);
        EXPECT_EQ(m_layer.wait_depth, 0);
    }
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

// A first try on a song folder finds nothing in the juke layout: the status
// says where the charts are.
TEST_F(ListerDlgTest, ANothingFoundOnChartsOfTheFolderItselfSaysWhereTheyAre) {
    // （直下の譜面は「サブフォルダも検索」で）
    const Text hint =
        "\x81\x69\x92\xbc\x89\xba\x82\xcc\x95\x88\x96\xca\x82\xcd\x81\x75\x83\x54\x83\x75"
        "\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xe0\x8c\x9f\x8d\xf5\x81\x76\x82\xc5\x81\x6a";
    m_tree.File("Jk/Song/a.bms", kFullChart);
    m_tree.File("Other/Song/b.bme", kFullChart);
    m_tree.File("Mixed/a.bms", kFullChart);
    m_tree.Folder("Mixed/Song");
    m_tree.File("Deep/x/y/z/c.bms", kFullChart);  // too deep for either look
    m_tree.Folder("empty");
    const struct {
        const char* folder;
        bool all_formats;
        Text status_after_label;
    } cases[] = {
        {"Jk/Song", false, "0" + hint},   {"Mixed", false, "0" + hint}, {"Other/Song", false, "0"},
        {"Other/Song", true, "0" + hint}, {"Deep", false, "0"},         {"empty", false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        m_layer.checks[res::IDC_ALLFORMATS] = c.all_formats;
        Search(m_tree.Path(c.folder));
        EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + c.status_after_label);
    }
    m_layer.checks[res::IDC_SUBFOLDERS] = true;
    Search(m_tree.Path("Jk/Song"));
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "1");
}

TEST_F(ListerDlgTest, ListRunFillsThePageAndKeepsTheSearch) {
    LayOutTwoCharts();
    Search(m_tree.root());
    const int beeps = m_layer.beeps;

    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), "<tr>\r\n"), 2u);
    EXPECT_NE(testing::ListedPage(m_dlg).find("\x83\x5c\x83\x74\x83\x67"), Text::npos);  // ソフト
    EXPECT_EQ(testing::ListedPage(m_dlg).rfind("</center></table></body></html>\r\n"),
              testing::ListedPage(m_dlg).size() - 33);
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], kAnalysisLabel + "2");
    EXPECT_EQ(m_layer.beeps, beeps + 1);
    EXPECT_EQ(m_layer.wait_depth, 0);

    // Without a new search the next run lists the same charts again.
    const Text first = testing::ListedPage(m_dlg);
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(testing::ListedPage(m_dlg), first);
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], kAnalysisLabel + "2");
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

TEST_F(ListerDlgTest, MissingClearListIsReportedAndKeepsStatusAndPage) {
    LayOutTwoCharts();
    Search(m_tree.root());
    m_dlg.OnCommand(res::IDC_MAKELIST);
    const Text before = testing::ListedPage(m_dlg);
    m_layer.texts[res::IDC_ANALYSIS] = kAnalysisLabel + "7";
    m_layer.checks[res::IDC_SHOWCLEAR] = true;

    m_dlg.OnCommand(res::IDC_MAKELIST);
    ASSERT_EQ(m_layer.stop_messages.size(), 1u);
    EXPECT_EQ(m_layer.stop_messages[0], testing::JoinPath(m_tree.root(), "clear.dat") + kNotFound);
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], kAnalysisLabel + "7");
    // The page of the last complete run stays.
    EXPECT_EQ(testing::ListedPage(m_dlg), before);
    EXPECT_EQ(m_layer.wait_depth, 0);

    // The search is not used up: with the list in place the run succeeds.
    m_tree.File("clear.dat", "Top\\a.bms\r\n");
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(m_layer.stop_messages.size(), 1u);
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), "<tr>\r\n"), 2u);
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], kAnalysisLabel + "2");
}

TEST_F(ListerDlgTest, SaveWritesThePageBytesAndShowsThePath) {
    LayOutTwoCharts();
    Search(m_tree.root());
    m_dlg.OnCommand(res::IDC_MAKELIST);
    ASSERT_FALSE(testing::ListedPage(m_dlg).empty());

    const std::string path = m_tree.Path("test.html");
    m_layer.next_save_path = testing::ToNative(path);
    m_dlg.OnCommand(res::IDC_SAVE);
    EXPECT_EQ(testing::ReadWholeFile(path), testing::ListedPage(m_dlg));
    EXPECT_EQ(m_layer.texts[res::IDC_OUTFILE], path);
    EXPECT_EQ(m_dlg.m_strOutPath, testing::ToNative(path));

    ASSERT_EQ(m_layer.save_choosers.size(), 1u);
    const ui::SaveChooserSettings& settings = m_layer.save_choosers[0];
    EXPECT_EQ(settings.default_suffix, "html");
    // The name offered is the searched folder's own.
    EXPECT_EQ(settings.default_name, std::filesystem::path(m_tree.root()).filename().string());
    EXPECT_TRUE(settings.overwrite_prompt);
    // ﾌｧｲﾙ, 全てのﾌｧｲﾙ: the html choice shows both of its extensions; CSV and
    // JSON come after the page's three.
    ASSERT_EQ(settings.filters.size(), 5u);
    EXPECT_EQ(settings.filters[0].description, "html\xcc\xa7\xb2\xd9(*.html,*.htm)");
    EXPECT_EQ(settings.filters[0].patterns, (std::vector<Text>{"*.html", "*.htm"}));
    EXPECT_EQ(settings.filters[1].description, "txt\xcc\xa7\xb2\xd9(*.txt)");
    EXPECT_EQ(settings.filters[1].patterns, std::vector<Text>{"*.txt"});
    EXPECT_EQ(settings.filters[2].description, "\x91\x53\x82\xc4\x82\xcc\xcc\xa7\xb2\xd9(*.*)");
    EXPECT_EQ(settings.filters[2].patterns, std::vector<Text>{"*.*"});
    EXPECT_EQ(settings.filters[3].description, "CSV\xcc\xa7\xb2\xd9(*.csv)");
    EXPECT_EQ(settings.filters[3].patterns, std::vector<Text>{"*.csv"});
    EXPECT_EQ(settings.filters[4].description, "JSON\xcc\xa7\xb2\xd9(*.json)");
    EXPECT_EQ(settings.filters[4].patterns, std::vector<Text>{"*.json"});

    // The same page again, to a file with a Japanese name: shown in Shift_JIS.
    const std::string japanese = m_tree.Path(kFumenUtf8 + ".html");
    m_layer.next_save_path = testing::ToNative(japanese);
    m_dlg.OnCommand(res::IDC_SAVE);
    EXPECT_EQ(testing::ReadWholeFile(japanese), testing::ListedPage(m_dlg));
    EXPECT_EQ(m_layer.texts[res::IDC_OUTFILE],
              testing::JoinPath(m_tree.root(), kFumenSjis) + ".html");
    EXPECT_EQ(m_dlg.m_strOutPath, testing::ToNative(japanese));
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

// What the window held when it closed is there at the next start: the
// folder, the four check boxes, and the save chooser opens where the last
// save went, on its file type.
TEST_F(ListerDlgTest, TheWindowRemembersItsSettingsAcrossStarts) {
    LayOutTwoCharts();
    m_layer.checks[res::IDC_SHOWCLEAR] = false;
    m_layer.checks[res::IDC_BYJUKE] = true;
    m_layer.checks[res::IDC_ALLFORMATS] = true;
    Search(m_tree.root());
    // Kept at once: a session that ends under the window loses nothing.
    EXPECT_EQ(m_layer.kept.paths["folder"], testing::ToNative(m_tree.root()));
    EXPECT_EQ(m_layer.kept.numbers["by_juke"], 1);
    m_dlg.OnCommand(res::IDC_MAKELIST);
    const std::string saved = m_tree.Path(kFumenUtf8 + "/list.csv");
    m_layer.next_save_path = testing::ToNative(saved);
    m_layer.next_save_filter = 3;  // CSV
    m_dlg.OnCommand(res::IDC_SAVE);
    ASSERT_TRUE(m_layer.stop_messages.empty());
    m_dlg.OnCommand(IDCANCEL);

    FakeWindowLayer next_start;
    next_start.kept = m_layer.kept;
    ui::CListerDlg next{next_start};
    next.OnInitDialog();
    EXPECT_EQ(next_start.GetControlPath(res::IDC_FOLDER), testing::ToNative(m_tree.root()));
    EXPECT_FALSE(next_start.IsChecked(res::IDC_SUBFOLDERS));
    EXPECT_FALSE(next_start.IsChecked(res::IDC_SHOWCLEAR));
    EXPECT_TRUE(next_start.IsChecked(res::IDC_BYJUKE));
    EXPECT_TRUE(next_start.IsChecked(res::IDC_ALLFORMATS));

    next.OnCommand(res::IDC_SEARCH);
    next.OnCommand(res::IDC_MAKELIST);
    next.OnCommand(res::IDC_SAVE);  // cancelled
    ASSERT_EQ(next_start.save_choosers.size(), 1u);
    EXPECT_EQ(next_start.save_choosers[0].start_folder,
              testing::ToNative(testing::JoinPath(m_tree.root(), kFumenUtf8)));
    EXPECT_EQ(next_start.save_choosers[0].first_filter, 3u);
}

// A damaged settings store gives nothing wrong: a value out of range is
// passed over, and kept boxes the layout forbids stay cleared.
TEST_F(ListerDlgTest, DamagedSettingsAreIgnored) {
    const struct {
        int subfolders;
        int show_clear;
        int save_type;
        bool subfolders_checked;
        bool show_clear_checked;
        std::size_t first_filter;
    } cases[] = {
        {7, 1, 5, false, true, 0},
        {-1, 2, -3, false, false, 0},
        {1, 1, 4, true, false, 4},
    };
    LayOutTwoCharts();
    m_tree.File("clear.dat", "");  // for the clear column some cases keep
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subfolders);
        FakeWindowLayer layer;
        layer.kept.numbers = {
            {"subfolders", c.subfolders}, {"show_clear", c.show_clear}, {"save_type", c.save_type}};
        layer.kept.paths = {{"folder", fs::NativeString()},
                            {"save_folder", testing::ToNative(m_tree.Path("gone"))}};
        ui::CListerDlg dlg{layer};
        dlg.OnInitDialog();
        EXPECT_EQ(layer.GetControlPath(res::IDC_FOLDER), fs::NativeString());
        EXPECT_EQ(layer.IsChecked(res::IDC_SUBFOLDERS), c.subfolders_checked);
        EXPECT_EQ(layer.IsChecked(res::IDC_SHOWCLEAR), c.show_clear_checked);
        layer.Type(res::IDC_FOLDER, m_tree.root());
        dlg.OnCommand(res::IDC_SEARCH);
        dlg.OnCommand(res::IDC_MAKELIST);
        dlg.OnCommand(res::IDC_SAVE);
        ASSERT_EQ(layer.save_choosers.size(), 1u);
        EXPECT_EQ(layer.save_choosers[0].first_filter, c.first_filter);
        EXPECT_TRUE(layer.stop_messages.empty());
    }
}

// CSV or JSON chosen in the save chooser: the rows of the last list run in
// that format; any other choice writes the page, whatever the name.
TEST_F(ListerDlgTest, SaveWritesTheRowsAsTheChosenFormat) {
    LayOutTwoCharts();
    Search(m_tree.root());
    m_dlg.OnCommand(res::IDC_MAKELIST);

    const std::string csv = m_tree.Path("list.csv");
    m_layer.next_save_path = testing::ToNative(csv);
    m_layer.next_save_filter = 3;
    m_dlg.OnCommand(res::IDC_SAVE);
    const std::string csv_bytes = testing::ReadWholeFile(csv);
    EXPECT_EQ(csv_bytes.rfind("\xEF\xBB\xBFjuke,path,genre,title,level,artist,", 0), 0u);
    EXPECT_EQ(Count(csv_bytes, "\r\n"), 3u) << csv_bytes;
    EXPECT_EQ(Count(csv_bytes, "TOP DIRECTORY,"), 1u);
    EXPECT_EQ(Count(csv_bytes, "ソフト"), 1u) << "UTF-8";
    EXPECT_EQ(Count(csv_bytes, "#GENRE #ARTIST"), 1u);
    // The window's CSV and JSON always have the digests and the details.
    EXPECT_NE(csv_bytes.find(",encoding,md5,sha256,keys,notes,"), std::string::npos);
    EXPECT_EQ(m_layer.texts[res::IDC_OUTFILE], csv);

    const std::string json = m_tree.Path("list.json");
    m_layer.next_save_path = testing::ToNative(json);
    m_layer.next_save_filter = 4;
    m_dlg.OnCommand(res::IDC_SAVE);
    const auto list = nlohmann::json::parse(testing::ReadWholeFile(json));
    EXPECT_EQ(list["layout"], "juke");
    ASSERT_EQ(list["charts"].size(), 2u);
    EXPECT_EQ(list["charts"][0]["title"], "ソフト");
    EXPECT_EQ(list["charts"][1]["juke"], kFumenUtf8);
    EXPECT_EQ(list["charts"][0]["md5"].get<std::string>().size(), 32u);
    EXPECT_TRUE(list["charts"][0].contains("missing_files"));

    // The page's own choices, and all files, write the page.
    for (const std::size_t filter : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        const std::string page = m_tree.Path("page" + std::to_string(filter) + ".csv");
        m_layer.next_save_path = testing::ToNative(page);
        m_layer.next_save_filter = filter;
        m_dlg.OnCommand(res::IDC_SAVE);
        EXPECT_EQ(testing::ReadWholeFile(page), testing::ListedPage(m_dlg)) << filter;
    }
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

TEST_F(ListerDlgTest, CancelledSaveChangesNothing) {
    m_layer.texts[res::IDC_OUTFILE] = "earlier.html";
    m_dlg.m_layout = ListLayout{};
    m_dlg.OnCommand(res::IDC_SAVE);
    EXPECT_EQ(m_layer.save_choosers.size(), 1u);
    EXPECT_EQ(m_layer.texts[res::IDC_OUTFILE], "earlier.html");
    EXPECT_TRUE(m_dlg.m_strOutPath.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_tree.root()));
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

TEST_F(ListerDlgTest, SaveIsOfferedOnlyOnceThereIsAPage) {
    EXPECT_FALSE(m_layer.IsEnabled(res::IDC_SAVE));
    LayOutTwoCharts();
    Search(m_tree.root());
    EXPECT_FALSE(m_layer.IsEnabled(res::IDC_SAVE)) << "a search makes no page";
    m_layer.checks[res::IDC_SHOWCLEAR] = true;  // no clear.dat: the run fails
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_FALSE(m_layer.IsEnabled(res::IDC_SAVE));
    m_layer.checks[res::IDC_SHOWCLEAR] = false;
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_SAVE));
}

TEST_F(ListerDlgTest, FailedSaveShowsItsCauseAndKeepsPathAndFile) {
    m_tree.File("plain.txt", "not a folder");
    const std::string kept = m_tree.File("kept.html", "the page saved before");
    struct Case {
        const char* what;
        std::string path;
        bool limit_writes;
        const Text& message;
    };
    const Case cases[] = {
#ifdef _WIN32
        // Windows tells a missing folder by ERROR_PATH_NOT_FOUND, a bad path.
        {"folder does not exist", m_tree.Path("missing/out.html"), false, kBadPath},
        {"path through a regular file", m_tree.Path("plain.txt/out.html"), false, kBadPath},
#else
        {"folder does not exist", m_tree.Path("missing/out.html"), false, kNotFound},
        {"path through a regular file", m_tree.Path("plain.txt/out.html"), false, kBadPath},
        {"write fails over an existing file", kept, true, kUnexpected},
#endif
    };
    // A list of one chart with a long title: a page of over 4 KB.
    testing::RowValues long_title;
    long_title.title = std::string(4096, 'x');
    m_dlg.m_rows = {testing::MakeRow("J", "/J/S/a.bms", long_title)};
    m_dlg.m_layout = ListLayout{};
    const std::string earlier = m_tree.Path("earlier.html");
    m_layer.next_save_path = testing::ToNative(earlier);
    m_dlg.OnCommand(res::IDC_SAVE);
    ASSERT_EQ(m_layer.texts[res::IDC_OUTFILE], earlier);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_layer.stop_messages.clear();
        m_layer.next_save_path = testing::ToNative(c.path);
        if (c.limit_writes) {
#ifndef _WIN32
            const testing::ResourceLimit limit(RLIMIT_FSIZE, 64);
            m_dlg.OnCommand(res::IDC_SAVE);
#endif
        } else {
            m_dlg.OnCommand(res::IDC_SAVE);
        }
        ASSERT_EQ(m_layer.stop_messages.size(), 1u);
        EXPECT_EQ(m_layer.stop_messages[0], c.path + c.message);
        EXPECT_EQ(m_layer.texts[res::IDC_OUTFILE], earlier);
        EXPECT_EQ(m_dlg.m_strOutPath, testing::ToNative(earlier));
    }
    EXPECT_EQ(testing::ReadWholeFile(kept), "the page saved before");
}

// A layer whose folder chooser fails as a program short of memory would.
class FailingChooserLayer : public FakeWindowLayer {
public:
    std::optional<fs::NativeString> ChooseFolder(const Text& /*title*/) override {
        throw std::bad_alloc();
    }
};

TEST(ListerDlgFailureTest, AnyFailureOfACommandIsShownAndTheDialogGoesOn) {
    FailingChooserLayer layer;
    ui::CListerDlg dlg(layer);
    dlg.OnInitDialog();
    dlg.OnCommand(res::IDC_BROWSE);
    // ﾒﾓﾘが不足しています。
    EXPECT_EQ(layer.stop_messages,
              std::vector<Text>{"\xd2\xd3\xd8\x82\xaa\x95\x73\x91\xab\x82\xb5\x82\xc4"
                                "\x82\xa2\x82\xdc\x82\xb7\x81\x42"});
    EXPECT_TRUE(layer.ended_with.empty());
}

TEST_F(ListerDlgTest, FolderChooserFillsTheFolderBoxUnlessCancelled) {
    m_layer.texts[res::IDC_FOLDER] = "typed";
    m_dlg.OnCommand(res::IDC_BROWSE);
    EXPECT_EQ(m_layer.texts[res::IDC_FOLDER], "typed");
    ASSERT_EQ(m_layer.folder_titles.size(), 1u);
    EXPECT_EQ(m_layer.folder_titles[0],
              "\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc\x91\x49\x91\xf0");  // フォルダの選択

    const fs::NativeString chosen = testing::ToNative(testing::JoinPath(m_tree.root(), kFumenUtf8));
    m_layer.next_folder = chosen;
    m_dlg.OnCommand(res::IDC_BROWSE);
    EXPECT_EQ(m_layer.texts[res::IDC_FOLDER], testing::JoinPath(m_tree.root(), kFumenSjis));
    EXPECT_EQ(m_layer.GetControlPath(res::IDC_FOLDER), chosen) << "the box shows the folder itself";
}

TEST_F(ListerDlgTest, EnterBeepsAndEscIsDroppedOtherKeysPass) {
    struct Case {
        ui::VirtualKey key;
        bool dropped;
        int beeps;
    };
    const Case cases[] = {
        {ui::VirtualKey::kReturn, true, 1},
        {ui::VirtualKey::kEscape, true, 0},
        {ui::VirtualKey::kOther, false, 0},
    };
    for (const Case& c : cases) {
        m_layer.beeps = 0;
        EXPECT_EQ(m_dlg.PreTranslateMessage(ui::KeyMessage{c.key}), c.dropped);
        EXPECT_EQ(m_layer.beeps, c.beeps);
    }
    EXPECT_TRUE(m_layer.ended_with.empty());
}

TEST_F(ListerDlgTest, InitDialogAddsTheAboutEntryAndTheIcon) {
    ASSERT_EQ(m_layer.system_menu.size(), 2u);
    EXPECT_TRUE(m_layer.system_menu[0].separator);
    EXPECT_FALSE(m_layer.system_menu[1].separator);
    EXPECT_EQ(m_layer.system_menu[1].command, res::IDM_ABOUTBOX);
    EXPECT_EQ(m_layer.system_menu[1].text,
              "\xca\xde\xb0\xbc\xde\xae\xdd\x8f\xee\x95\xf1(KORVEL) (&A)...");  // ﾊﾞｰｼﾞｮﾝ情報
    const std::vector<std::pair<int, bool>> icons = {{res::IDR_MAINFRAME, true},
                                                     {res::IDR_MAINFRAME, false}};
    EXPECT_EQ(m_layer.icons_set, icons);
    EXPECT_EQ(m_layer.texts.at(res::IDC_SEARCHRESULT), "");
}

TEST_F(ListerDlgTest, AboutEntryOpensTheAboutBoxWhateverTheLowBits) {
    m_dlg.OnSysCommand(0x0010);
    m_dlg.OnSysCommand(0x0013);
    m_dlg.OnSysCommand(0xF060);  // close: the window system's own
    EXPECT_EQ(m_layer.modal_templates, (std::vector<int>{res::IDD_ABOUTBOX, res::IDD_ABOUTBOX}));
}

TEST_F(ListerDlgTest, AMissingSearchFolderIsReportedAndTheCountStays) {
    LayOutTwoCharts();
    Search(m_tree.root());
    ASSERT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
    const int beeps = m_layer.beeps;
    for (const std::string& folder : {m_tree.Path("missing"), m_tree.Path("Top/a.bms")}) {
        m_layer.stop_messages.clear();
        Search(folder);
        ASSERT_EQ(m_layer.stop_messages.size(), 1u);
        EXPECT_EQ(m_layer.stop_messages[0],
                  folder + (folder == m_tree.Path("missing") ? kNotFound : kBadPath));
        EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
        EXPECT_EQ(m_dlg.m_search.entries.size(), 2u) << "the entries of the last search stay";
    }
    EXPECT_EQ(m_layer.beeps, beeps);
    // An empty folder box still finds nothing, without a word.
    m_layer.stop_messages.clear();
    Search("");
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "0");
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

// Folders that link to one another once multiplied the search (8 folders
// gave 109,600 charts); each folder is now searched once.
TEST_F(ListerDlgTest, ASearchOfFoldersLinkedToEachOtherEndsWithEachChartOnce) {
    constexpr int kFolders = 5;
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = "G/f" + std::to_string(i);
        m_tree.File(folder + "/c.bms", kFullChart);
        for (int j = 0; j < kFolders; ++j) {
            if (j != i) {
                m_tree.Link(folder + "/l" + std::to_string(j),
                            m_tree.Path("G/f" + std::to_string(j)));
            }
        }
    }
    m_layer.checks[res::IDC_SUBFOLDERS] = true;
    Search(m_tree.Path("G"));
    EXPECT_TRUE(m_layer.stop_messages.empty());
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "5");
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), "<tr>"), static_cast<std::size_t>(kFolders));
}

#ifndef _WIN32
// A tree deeper than the stack of one call per level allowed (the window
// crashed at 20,000 levels).
TEST_F(ListerDlgTest, ASearchOfAVeryDeepTreeEndsNormally) {
    testing::DeepChain chain(m_tree.Folder("deep"), 20000, "d");
    chain.File("bottom.bms", kFullChart);
    m_layer.checks[res::IDC_SUBFOLDERS] = true;
    Search(m_tree.Path("deep"));
    EXPECT_TRUE(m_layer.stop_messages.empty());
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "1");
}

// A search folder that cannot be searched is its stop box, never "0": the
// count box and the entries of the last search stay.
TEST_F(ListerDlgTest, AFolderThatCannotBeSearchedIsReportedAndTheResultsStay) {
    LayOutTwoCharts();
    m_tree.Link("loop", "loop");
    const std::string gone = m_tree.Folder("gone");
    Search(m_tree.root());
    ASSERT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
    const std::string too_long = m_tree.Path(std::string(256, 'n'));
    for (const std::string& folder : {m_tree.Path("loop"), too_long, std::string("relative")}) {
        SCOPED_TRACE(folder.substr(0, 80));
        m_layer.stop_messages.clear();
        if (folder == "relative") {
            // The working folder was deleted while the window was open.
            const testing::WorkingFolder in_gone(gone);
            std::filesystem::remove(gone);
            Search(folder);
        } else {
            Search(folder);
        }
        ASSERT_EQ(m_layer.stop_messages.size(), 1u);
        EXPECT_EQ(m_layer.stop_messages[0], folder + kBadPath);
        EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
        EXPECT_EQ(m_dlg.m_search.entries.size(), 2u) << "the entries of the last search stay";
    }
}
#endif

TEST_F(ListerDlgTest, EveryFormatIsSearchedOnlyWithItsBox) {
    LayOutTwoCharts();
    m_tree.File("Top/c.BME", kFullChart);
    m_tree.File("Top/d.pms", kFullChart);
    Search(m_tree.root());
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
    m_layer.checks[res::IDC_ALLFORMATS] = true;
    Search(m_tree.root());
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "4");
    // The layout box leaves it alone.
    m_layer.checks[res::IDC_SUBFOLDERS] = true;
    m_dlg.OnCommand(res::IDC_SUBFOLDERS);
    EXPECT_TRUE(m_layer.IsChecked(res::IDC_ALLFORMATS));
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_ALLFORMATS));
}

// While a run works off the window's thread: its button stops it, every
// other control waits, and a run that does not finish changes nothing.
TEST_F(ListerDlgTest, ARunInTheBackgroundCanBeStoppedAndChangesNothing) {
    LayOutTwoCharts();
    Search(m_tree.root());
    m_dlg.OnCommand(res::IDC_MAKELIST);
    const Text page = testing::ListedPage(m_dlg);
    const Text stop = "\x92\x86\x8e\x7e";  // 中止
    m_tree.File("Top/more.bms", kFullChart);

    for (const int command : {res::IDC_SEARCH, res::IDC_MAKELIST}) {
        SCOPED_TRACE(command);
        const Text search_status = m_layer.texts[res::IDC_SEARCHRESULT];
        const Text list_status = m_layer.texts[res::IDC_ANALYSIS];
        const Text caption = m_layer.texts[command];
        m_layer.hold_background = true;
        m_dlg.OnCommand(command);
        EXPECT_TRUE(m_dlg.IsRunning());
        EXPECT_EQ(m_layer.texts[command], stop);
        for (const int id :
             {res::IDC_BROWSE, res::IDC_SEARCH, res::IDC_MAKELIST, res::IDC_SAVE, res::IDC_FOLDER,
              res::IDC_SUBFOLDERS, res::IDC_SHOWCLEAR, res::IDC_BYJUKE, res::IDC_ALLFORMATS}) {
            EXPECT_EQ(m_layer.IsEnabled(id), id == command) << id;
        }
        EXPECT_FALSE(m_layer.menu_enabled.at(res::IDM_ABOUTBOX));

        m_dlg.OnCommand(command);  // 中止
        m_layer.hold_background = false;
        m_layer.RunHeld();
        EXPECT_FALSE(m_dlg.IsRunning());
        EXPECT_EQ(m_layer.texts[command], caption);
        EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], search_status);
        EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], list_status);
        EXPECT_EQ(m_dlg.m_search.entries.size(), 2u);
        EXPECT_EQ(testing::ListedPage(m_dlg), page);
        EXPECT_TRUE(m_layer.IsEnabled(res::IDC_SAVE));
        EXPECT_TRUE(m_layer.menu_enabled.at(res::IDM_ABOUTBOX));
        EXPECT_EQ(m_layer.wait_depth, 0);
        EXPECT_TRUE(m_layer.stop_messages.empty());
    }
}

TEST_F(ListerDlgTest, ProgressShowsInTheRunningCommandsBox) {
    LayOutTwoCharts();
    Search(m_tree.root());
    std::vector<Text> shown;
    m_dlg.m_runHookForTesting = [&](int command, std::int32_t) {
        if (command == res::IDC_MAKELIST) {
            shown.push_back(m_layer.texts[res::IDC_ANALYSIS]);
        }
    };
    m_dlg.OnCommand(res::IDC_MAKELIST);
    // Before the second chart the box shows the first step; at the end the status.
    const Text progress =
        "\x89\xf0\x90\xcd\x92\x86\x81\x40\x81\x40\x81\x46\x81\x40";  // 解析中　　：　
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], progress + "0 / 2");
    EXPECT_EQ(shown[2], progress + "1 / 2");
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], kAnalysisLabel + "2");
}

TEST_F(ListerDlgTest, ClosingDuringARunStopsItThenEnds) {
    LayOutTwoCharts();
    m_layer.Type(res::IDC_FOLDER, m_tree.root());
    m_layer.hold_background = true;
    m_dlg.OnCommand(res::IDC_SEARCH);
    m_dlg.OnCommand(IDCANCEL);
    EXPECT_TRUE(m_layer.ended_with.empty()) << "not before the run has stopped";
    m_layer.RunHeld();
    EXPECT_EQ(m_layer.ended_with, std::vector<int>{IDCANCEL});
    EXPECT_EQ(m_dlg.m_search.entries.size(), 0u);
}

TEST_F(ListerDlgTest, OnlyCancelEndsTheDialog) {
    for (const int id : {res::IDC_SUBFOLDERS, res::IDC_SEARCH, IDCANCEL}) {
        m_dlg.OnCommand(id);
    }
    EXPECT_EQ(m_layer.ended_with, std::vector<int>{IDCANCEL});
}

// The list run lists what the last complete search found, with the clear
// list of the folder it searched: the folder box may hold another folder by
// then, typed or from a search that was stopped.
TEST_F(ListerDlgTest, TheListRunTakesTheFolderOfTheSearchNotOfTheBox) {
    m_tree.File("A/Jk/Song/a.bms", kFullChart);
    m_tree.File("A/clear.dat", "Jk/Song/a.bms\r\n");
    m_tree.File("B/Jk/Song/b.bms", kFullChart);
    m_tree.File("B/clear.dat", "");
    m_layer.checks[res::IDC_SHOWCLEAR] = true;
    const std::string cleared_row = "<td nowrap align=center>" + testing::kClearedMark + "</td>";

    Search(m_tree.Path("A"));
    m_layer.Type(res::IDC_FOLDER, m_tree.Path("B"));
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), cleared_row), 1u)
        << "A's chart with A's clear mark";

    // A search of B, stopped: the last complete search is still A's.
    m_layer.hold_background = true;
    m_dlg.OnCommand(res::IDC_SEARCH);
    m_dlg.OnCommand(res::IDC_SEARCH);  // 中止
    m_layer.hold_background = false;
    m_layer.RunHeld();
    m_dlg.m_rows.clear();
    m_dlg.m_layout.reset();
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), cleared_row), 1u);
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), "<tr>\r\n"), 1u);
    EXPECT_TRUE(m_layer.stop_messages.empty());
}

// 保存 saved the list of folder A after a search of B, and after a failed
// search (a typo) リスト作成 listed A while the box held the typo. Now a
// search drops the list of the one before, and a search that does not end
// puts the folder of the search kept back into the box: no button acts on a
// folder the window does not name.
TEST_F(ListerDlgTest, NoButtonActsOnAFolderTheWindowDoesNotName) {
    m_tree.File("A/Jk/Song/a.bms", kFullChart);
    m_tree.File("B/Jk/Song/b1.bms", kFullChart);
    m_tree.File("B/Jk/Song/b2.bms", kPartChart);
    Search(m_tree.Path("A"));
    m_dlg.OnCommand(res::IDC_MAKELIST);
    ASSERT_TRUE(m_layer.IsEnabled(res::IDC_SAVE));
    ASSERT_EQ(m_layer.texts[res::IDC_ANALYSIS], kAnalysisLabel + "0");

    Search(m_tree.Path("B"));
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
    EXPECT_EQ(m_layer.texts[res::IDC_ANALYSIS], "") << "A's result is no result of B";
    EXPECT_FALSE(m_layer.IsEnabled(res::IDC_SAVE));
    EXPECT_TRUE(testing::ListedPage(m_dlg).empty());
    EXPECT_TRUE(m_dlg.m_rows.empty());
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_SAVE));
    EXPECT_EQ(Count(testing::ListedPage(m_dlg), "<tr>\r\n"), 2u) << "B's charts";

    // A typo, then a search stopped: each time the box names B again, and
    // what リスト作成 and 保存 then act on is B's.
    const Text page_of_b = testing::ListedPage(m_dlg);
    const std::string typo = m_tree.Path("Bx");
    m_layer.stop_messages.clear();
    Search(typo);
    ASSERT_EQ(m_layer.stop_messages.size(), 1u);
    EXPECT_EQ(m_layer.stop_messages[0], typo + kNotFound);
    EXPECT_EQ(m_layer.texts[res::IDC_FOLDER], m_tree.Path("B"));
    m_layer.Type(res::IDC_FOLDER, m_tree.Path("A"));
    m_layer.hold_background = true;
    m_dlg.OnCommand(res::IDC_SEARCH);
    m_dlg.OnCommand(res::IDC_SEARCH);  // 中止
    m_layer.hold_background = false;
    m_layer.RunHeld();
    EXPECT_EQ(m_layer.texts[res::IDC_FOLDER], m_tree.Path("B"));
    EXPECT_EQ(testing::ListedPage(m_dlg), page_of_b);
    EXPECT_TRUE(m_layer.IsEnabled(res::IDC_SAVE));
    m_dlg.OnCommand(res::IDC_MAKELIST);
    EXPECT_EQ(testing::ListedPage(m_dlg), page_of_b);

    // Before any search has ended there is no folder to name: the box keeps
    // what was typed.
    ui::CListerDlg fresh(m_layer);
    fresh.OnInitDialog();
    m_layer.Type(res::IDC_FOLDER, typo);
    fresh.OnCommand(res::IDC_SEARCH);
    EXPECT_EQ(m_layer.texts[res::IDC_FOLDER], typo);
    EXPECT_FALSE(m_layer.IsEnabled(res::IDC_SAVE));
}

#ifndef _WIN32  // under Wine a name is UTF-16 through and through
// The box's characters are the folder: "x&#9829;" typed is the folder named
// so, not the folder "x♥" whose text reads the same.
TEST_F(ListerDlgTest, TheFolderTypedIsTheFolderSearched) {
    m_tree.File("x\xE2\x99\xA5/Jk/Song/heart.bms", kFullChart);  // x♥
    m_tree.File("x&#9829;/Jk/Song/a.bms", kFullChart);
    m_tree.File("x&#9829;/Jk/Song/b.bms", kFullChart);
    Search(m_tree.Path("x&#9829;"));
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "2");
    Search(m_tree.Path("x\xE2\x99\xA5"));
    EXPECT_EQ(m_layer.texts[res::IDC_SEARCHRESULT], kSearchLabel + "1");
}
#endif

TEST(ListerAppTest, InitInstanceRunsTheMainDialogOnce) {
    FakeWindowLayer layer;
    ui::CListerApp app(layer);
    app.InitInstance();
    EXPECT_EQ(layer.modal_templates, std::vector<int>{res::IDD_MAIN});
}

}  // namespace
}  // namespace korvel
