// korvel-list run as a child process on real chart folders: exit status,
// status lines, usage errors, and where the page goes (or does not go).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "folder_names.h"
#include "shared_texts.h"
#include "temp_tree.h"

namespace korvel::testing {
namespace {

constexpr const char* kUsageLine =
    "usage: korvel-list [--subfolders] [--show-clear] [--by-juke] [--all-formats]\n";
const std::string& kCleared = kClearedMark;
const std::string& kNotCleared = kNotClearedMark;

// A chart header in CR LF lines; an empty value leaves its key out.
std::string Chart(const std::string& genre, const std::string& title, const std::string& level,
                  const std::string& artist) {
    std::string chart = "#PLAYER 1\r\n";
    const std::pair<const char*, const std::string*> fields[] = {
        {"#GENRE ", &genre}, {"#TITLE ", &title}, {"#PLAYLEVEL ", &level}, {"#ARTIST ", &artist}};
    for (const auto& [key, value] : fields) {
        if (!value->empty()) {
            chart += key + *value + "\r\n";
        }
    }
    return chart + "#BPM 150\r\n#00111:01010101\r\n";
}

std::size_t CountOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size())) {
        ++count;
    }
    return count;
}

// Three charts in the juke layout, one of them cleared and one without genre
// and artist (two missing fields).
void LayOutCollection(const TempTree& tree, const std::string& folder) {
    tree.File(folder + "/Singles/single.bms", Chart("TECHNO", "Lone", "3", "Solo"));
    tree.File(folder + "/JukeA/Song1/normal.bms", Chart("", "First", "12", ""));
    tree.File(folder + "/JukeA/Song2/hyper.bms", Chart("TRANCE", "Second", "8", "Duo"));
    tree.File(folder + "/clear.dat", "JukeA\\Song1\\normal.bms,CLEAR\r\n");
}

class KorvelListTest : public ::testing::Test {
protected:
    void SetUp() override { LayOutCollection(m_tree, "charts"); }

    ChildResult Run(const std::vector<std::string>& args,
                    const std::optional<std::string>& working_folder = std::nullopt) const {
        return RunChild(KORVEL_LIST_PATH, args, m_io.Path("stdout"), m_io.Path("stderr"),
                        working_folder);
    }

    std::string Collection() const { return m_tree.Path("charts"); }

    TempTree m_tree;  // the chart folders
    TempTree m_io;    // captured output and written pages, outside the collection
};

TEST_F(KorvelListTest, ListsTheCollectionWithStatusLinesOnStandardError) {
    const ChildResult result = Run({"--show-clear", "--by-juke", Collection()});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "検索ファイル　：　3\n解析エラー　　：　2\n");
    EXPECT_EQ(result.out.rfind("<html><head><meta http-equiv=\"Content-Type\" "
                               "content=\"text/html; charset=Shift_JIS\"><title>KORVEL</title>"
                               "</head>\r\n",
                               0),
              0u);
    EXPECT_EQ(result.out.substr(result.out.size() - 33), "</center></table></body></html>\r\n");
    EXPECT_EQ(CountOf(result.out, "<tr><td nowrap align=center>TOP DIRECTORY</td></tr>"), 1u);
    EXPECT_EQ(CountOf(result.out, "<tr><td nowrap align=center>JukeA</td></tr>"), 1u);
    EXPECT_EQ(CountOf(result.out, kCleared), 1u);
    EXPECT_EQ(CountOf(result.out, kNotCleared), 2u);
    EXPECT_EQ(CountOf(result.out, "\r\n"), CountOf(result.out, "\n")) << "every line ends in CR LF";
}

// A first try on a song folder finds nothing in the juke layout: a person at
// a terminal is told why in one line; a script reading the status lines
// sees them as ever.
TEST_F(KorvelListTest, NothingFoundInASongFolderHintsAtSubfoldersOnATerminalOnly) {
    const std::string song = m_tree.Path("charts/JukeA/Song1");
    const std::string hint = "korvel-list: " + song +
                             " holds charts of its own, which the juke layout does not list:"
                             " try --subfolders\r\n";
    const std::string page = m_io.Path("page.html");
    const ChildResult on_terminal = RunOnTerminal(KORVEL_LIST_PATH, {"-o", page, song},
                                                  OnTerminal::kStandardError, "/dev/null");
    EXPECT_EQ(on_terminal.exit_status, 0);
    EXPECT_EQ(CountOf(on_terminal.err, hint), 1u) << on_terminal.err;
    EXPECT_NE(on_terminal.err.find("：　0\r\n"), std::string::npos) << on_terminal.err;

    const ChildResult to_file = Run({"-o", page, song});
    EXPECT_EQ(to_file.err, "検索ファイル　：　0\n解析エラー　　：　0\n");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", page, "--subfolders", song},
          std::vector<std::string>{"-o", page, m_io.root()}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ChildResult no_hint =
            RunOnTerminal(KORVEL_LIST_PATH, args, OnTerminal::kStandardError, "/dev/null");
        EXPECT_EQ(no_hint.err.find("--subfolders"), std::string::npos) << no_hint.err;
    }
}

// The folder given is the folder listed, byte for byte: a name whose text
// reads like another's ("x&#9829;" beside "x♥", raw Shift_JIS い beside its
// UTF-8 form) names itself, and its own clear.dat is read.
TEST_F(KorvelListTest, TheFolderGivenIsTheFolderListed) {
    struct Case {
        const char* folder;
        const char* twin;
    } const cases[] = {
        {"x&#9829;", "x\xE2\x99\xA5"},  // x♥
        {"x\xE2\x99\xA5", "x&#9829;"},
        {"\x82\xA2", "\xE3\x81\x84"},  // い, raw Shift_JIS and UTF-8
        {"\xE3\x81\x84", "\x82\xA2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempTree tree;
        tree.File(std::string(c.folder) + "/J/Song/mine.bms", Chart("G", "mine", "1", "A"));
        tree.File(std::string(c.folder) + "/clear.dat", "J/Song/mine.bms\r\n");
        tree.File(std::string(c.twin) + "/J/Song/twin.bms", Chart("G", "twin", "1", "A"));
        tree.File(std::string(c.twin) + "/clear.dat", "");
        const ChildResult result = Run({"--show-clear", c.folder}, tree.root());
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(CountOf(result.out, "<td nowrap align=center>mine</td>"), 1u);
        EXPECT_EQ(CountOf(result.out, "twin"), 0u);
        EXPECT_EQ(CountOf(result.out, kCleared), 1u);
    }
}

TEST_F(KorvelListTest, PageOnStandardOutputEqualsPageWrittenWithDashO) {
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"--by-juke"}, {"--show-clear"}, {"--show-clear", "--by-juke"}, {"--subfolders"}};
    for (const auto& options : option_sets) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> args = options;
        args.push_back(Collection());
        const ChildResult to_stdout = Run(args);

        const std::string page = m_io.Path("page.html");
        args.insert(args.begin(), {"-o", page});
        const ChildResult to_file = Run(args);

        ASSERT_EQ(to_stdout.exit_status, 0);
        ASSERT_EQ(to_file.exit_status, 0);
        EXPECT_FALSE(to_stdout.out.empty());
        EXPECT_EQ(ReadWholeFile(page), to_stdout.out);
        EXPECT_EQ(to_file.out, "");
        EXPECT_EQ(to_file.err, to_stdout.err);
    }
    // "-o -" names standard output, not a file called "-".
    const ChildResult dash = Run({"-o", "-", Collection()}, m_io.root());
    EXPECT_EQ(dash.out, Run({Collection()}).out);
    EXPECT_FALSE(std::filesystem::exists(m_io.Path("-")));
}

TEST_F(KorvelListTest, OptionsAfterTheFolderAndReplacingAnExistingPage) {
    const std::string page = m_io.File("page.html", "an older page");
    const ChildResult result = Run({Collection(), "--by-juke", "-o" + page});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(CountOf(ReadWholeFile(page), "JukeA</td></tr>"), 1u);
    // Nothing but the page and the captured streams is left behind.
    EXPECT_EQ(NamesIn(m_io.root()).size(), 3u);
}

TEST_F(KorvelListTest, UsageErrorsRunNothing) {
    const std::string page = m_io.Path("page.html");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", Collection(), "-o", page},
        {"--subfolders", "--show-clear", Collection(), "-o", page},
        {},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ChildResult result = Run(args);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("korvel-list: ", 0), 0u) << result.err;
        EXPECT_EQ(CountOf(result.err, kUsageLine), 1u) << result.err;
        EXPECT_FALSE(std::filesystem::exists(page));
    }
}

TEST_F(KorvelListTest, HelpAndVersionGoToStandardOutput) {
    for (const char* help : {"--help", "-h"}) {
        const ChildResult result = Run({help});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out.rfind(kUsageLine, 0), 0u);
        EXPECT_EQ(result.err, "");
    }
    const ChildResult version = Run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "korvel-list " KORVEL_PROJECT_VERSION "\n");
}

// Shift_JIS would only garble a terminal: without -o a terminal gets no page
// and is told why; "-o -" asks for the page there all the same.
TEST_F(KorvelListTest, ATerminalGetsThePageOnlyWhenAskedWithDashODash) {
    const std::string page = m_io.Path("page.html");
    const std::string refusal =
        "korvel-list: the page is Shift_JIS HTML; give -o PAGE or send it to a pipe\n";
    const struct {
        std::vector<std::string> args;
        int exit_status;
        std::string err_begins;  // standard error's first line
        bool terminal_gets_page;
        bool file_gets_page;
    } cases[] = {
        {{Collection()}, 2, refusal, false, false},
        {{"-v", "--by-juke", Collection()}, 2, refusal, false, false},
        // The refusal comes before any look at the folder.
        {{m_tree.Path("nowhere")}, 2, refusal, false, false},
        {{"-o", "-", Collection()}, 0, "検索ファイル　：　3\n", true, false},
        {{"-o-", Collection()}, 0, "検索ファイル　：　3\n", true, false},
        {{"-o", page, Collection()}, 0, "検索ファイル　：　3\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ChildResult result = RunOnTerminal(KORVEL_LIST_PATH, c.args,
                                                 OnTerminal::kStandardOutput, m_io.Path("stderr"));
        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(result.err.rfind(c.err_begins, 0), 0u) << result.err;
        EXPECT_EQ(CountOf(result.out, "</html>"), c.terminal_gets_page ? 1u : 0u) << result.out;
        EXPECT_EQ(std::filesystem::exists(page), c.file_gets_page);
        std::filesystem::remove(page);
    }
    const ChildResult refused = RunOnTerminal(KORVEL_LIST_PATH, {Collection()},
                                              OnTerminal::kStandardOutput, m_io.Path("stderr"));
    EXPECT_EQ(refused.err,
              refusal + kUsageLine +
                  "                   [-v | --verbose] [--no-cache] [--format html|csv|json]\n"
                  "                   [--hash] [--details] [-o FILE] FOLDER\n"
                  "       korvel-list [--subfolders] [--show-clear] [--by-juke] [--all-formats]\n"
                  "                   [-v | --verbose] [--no-cache] [--details] --table DIR\n"
                  "                   [--table-name NAME] [--table-symbol SYMBOL] FOLDER\n"
                  "       korvel-list --against TABLE [--against TABLE ...] [--offline]\n"
                  "                   [-v | --verbose] [--no-cache] [--format html|csv|json]\n"
                  "                   [-o FILE] FOLDER\n"
                  "       korvel-list --serve DIR [--port N]\n"
                  "       korvel-list --help | -h | --version\n"
                  "Try 'korvel-list --help' for more information.\n");
    EXPECT_EQ(refused.out, "");

    // CSV and JSON are UTF-8 text: a terminal shows them.
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const ChildResult text = RunOnTerminal(KORVEL_LIST_PATH, {"--format", format, Collection()},
                                               OnTerminal::kStandardOutput, m_io.Path("stderr"));
        EXPECT_EQ(text.exit_status, 0);
        EXPECT_EQ(CountOf(text.out, "Second"), 1u);
    }
}

// Help and version are for reading: a terminal gets them.
TEST_F(KorvelListTest, HelpAndVersionStillGoToATerminal) {
    const struct {
        const char* asked;
        const char* out_begins;
    } cases[] = {{"--help", "usage: korvel-list "},
                 {"-h", "usage: korvel-list "},
                 {"--version", "korvel-list " KORVEL_PROJECT_VERSION "\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const ChildResult result = RunOnTerminal(KORVEL_LIST_PATH, {c.asked},
                                                 OnTerminal::kStandardOutput, m_io.Path("stderr"));
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out.rfind(c.out_begins, 0), 0u) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// The result cache: kept in the user's cache folder, and only without
// --no-cache; the page the same bytes either way.
TEST_F(KorvelListTest, TheResultCacheIsKeptUnlessAskedNotTo) {
    const std::string cache_home = m_io.Folder("cache");
    ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
    const ChildResult no_cache = Run({"--no-cache", "--by-juke", Collection()});
    EXPECT_FALSE(std::filesystem::exists(cache_home + "/korvel"));
    const ChildResult cached = Run({"--by-juke", Collection()});
    const ChildResult again = Run({"--by-juke", Collection()});
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(no_cache.exit_status, 0);
    EXPECT_EQ(cached.out, no_cache.out);
    EXPECT_EQ(again.out, no_cache.out);
    EXPECT_EQ(again.err, no_cache.err);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& file :
         std::filesystem::directory_iterator(cache_home + "/korvel")) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "one file for the folder";
}

TEST_F(KorvelListTest, DoubleDashEndsTheOptions) {
    m_tree.File("--help/Top/a.bms", Chart("G", "T", "1", "A"));
    const ChildResult result = Run({"--", "--help"}, m_tree.root());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "検索ファイル　：　1\n解析エラー　　：　0\n");
}

// A page that cannot go where it is to go fails at once, not after a search
// that may take minutes: no status line comes before the message. (Which
// pages fail is page_folder_test's table.)
TEST_F(KorvelListTest, PageIntoAMissingFolderOrANonFolderFailsBeforeTheSearch) {
    m_io.File("plain", "a regular file");
    const struct {
        std::string page;
        std::string folder;
        std::string message;
    } cases[] = {
        {m_io.Path("missing/page.html"), Collection(), " が見つかりません。\n"},
        {m_io.Path("plain/page.html"), Collection(), " は無効なﾊﾟｽです。\n"},
        // The page is looked at first, so its trouble is the one named.
        {m_io.Path("missing/page.html"), m_tree.Path("nowhere"), " が見つかりません。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const ChildResult result = Run({c.folder, "-o", c.page});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.page + c.message);
        EXPECT_FALSE(std::filesystem::exists(c.page));
    }
}

TEST_F(KorvelListTest, FullStandardOutputIsAFileError) {
    const ChildResult result =
        RunChild(KORVEL_LIST_PATH, {Collection()}, "/dev/full", m_io.Path("stderr"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "検索ファイル　：　3\n解析エラー　　：　2\n"
              "標準出力 へのｱｸｾｽ中にﾃﾞｨｽｸの空き容量が不足しました。\n");
}

TEST_F(KorvelListTest, MissingClearListEndsTheRunWithoutAPage) {
    // A Japanese folder name shows in the message as it was typed.
    LayOutCollection(m_tree, "譜面集");
    std::filesystem::remove(m_tree.Path("譜面集/clear.dat"));
    const std::string folder = m_tree.Path("譜面集");
    const std::string message =
        "検索ファイル　：　3\n" + folder + "/clear.dat が見つかりません。\n";

    const ChildResult to_stdout = Run({"--show-clear", folder});
    EXPECT_EQ(to_stdout.exit_status, 1);
    EXPECT_EQ(to_stdout.out, "");
    EXPECT_EQ(to_stdout.err, message);

    const std::string page = m_io.File("page.html", "an older page");
    const ChildResult to_file = Run({"--show-clear", "--by-juke", "-o", page, folder});
    EXPECT_EQ(to_file.exit_status, 1);
    EXPECT_EQ(to_file.err, message);
    EXPECT_EQ(ReadWholeFile(page), "an older page");
}

// The folder argument is taken as the file system names it, so the clear list
// is found and relative paths line up however the folder is spelled.
TEST_F(KorvelListTest, FolderSpellingsFindTheClearList) {
    const std::string utf8_name = "譜面集";
    const std::string sjis_name = "\x95\x88\x96\xCA\x8F\x57";  // the same name in Shift_JIS
    LayOutCollection(m_tree, utf8_name);
    LayOutCollection(m_tree, sjis_name);
    const struct {
        std::string folder;
        bool relative;
    } cases[] = {
        {m_tree.Path(utf8_name), false}, {m_tree.Path(sjis_name), false}, {utf8_name + "/", true},
        {"./" + sjis_name + "//", true}, {"charts/../charts", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const ChildResult result =
            Run({"--show-clear", "--by-juke", c.folder},
                c.relative ? std::optional<std::string>(m_tree.root()) : std::nullopt);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(CountOf(result.out, kCleared), 1u);
        EXPECT_EQ(CountOf(result.out, kNotCleared), 2u);
    }
}

TEST_F(KorvelListTest, MissingFolderIsAFileErrorAndWritesNoPage) {
    const std::string page = m_io.Path("page.html");
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {
        {m_tree.Path("nowhere"), m_tree.Path("nowhere") + " が見つかりません。\n"},
        {m_tree.Path("charts/clear.dat"), m_tree.Path("charts/clear.dat") + " は無効なﾊﾟｽです。\n"},
        // A name cannot drive the terminal the message is shown on.
        {m_tree.Path("no\x1B]0;owned\x07\x1B[2J"),
         m_tree.Path("no\\x1B]0;owned\\x07\\x1B[2J") + " が見つかりません。\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result = Run({"--by-juke", c.folder, "-o", page});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(page));
    }
}

TEST_F(KorvelListTest, AllFormatsListsBmeBmlAndPmsCharts) {
    m_tree.File("charts/JukeA/Song2/ANOTHER.BME", Chart("TRANCE", "Upper", "9", "Duo"));
    m_tree.File("charts/JukeA/Song2/light.bml", Chart("TRANCE", "Light", "2", "Duo"));
    m_tree.File("charts/JukeA/Song2/nine.pms", Chart("POP", "Nine", "4", "Pop"));
    EXPECT_EQ(Run({Collection()}).err, "検索ファイル　：　3\n解析エラー　　：　2\n");
    const ChildResult all = Run({"--all-formats", Collection()});
    EXPECT_EQ(all.err, "検索ファイル　：　6\n解析エラー　　：　2\n");
    for (const char* title : {"Upper", "Light", "Nine"}) {
        EXPECT_EQ(CountOf(all.out, ">" + std::string(title) + "<"), 1u) << title;
    }
}

TEST_F(KorvelListTest, VerboseNamesWhatWasSkippedAndWhatIsMissing) {
    m_tree.Link("charts/JukeA/Song1/loop", "..");
    m_tree.Link("charts/JukeA/Song2/again", "../Song1");
    m_tree.Link("charts/proc", "/proc");
    // 사랑 in CP949, 桜 in UTF-8.
    m_tree.File("charts/JukeA/Song2/korean.bms",
                "#GENRE K\r\n#TITLE \xBB\xE7\xB6\xFB\r\n#PLAYLEVEL 1\r\n#ARTIST A\r\n");
    m_tree.File("charts/JukeA/Song2/utf8.bms",
                "#GENRE U\r\n#TITLE \xE6\xA1\x9C\r\n#PLAYLEVEL 1\r\n#ARTIST A\r\n");
    const ChildResult quiet = Run({"--subfolders", Collection()});
    EXPECT_EQ(quiet.err, "検索ファイル　：　5\n解析エラー　　：　2\n");

    const ChildResult verbose = Run({"--subfolders", "--verbose", Collection()});
    EXPECT_EQ(verbose.exit_status, 0);
    EXPECT_EQ(verbose.err,
              "korvel-list: not entering " + Collection() +
                  "/JukeA/Song1/loop again: a link leads back into a folder being scanned\n"
                  "korvel-list: not following link " +
                  Collection() +
                  "/JukeA/Song2/again: its folder is inside the search folder and is scanned "
                  "there\n"
                  "korvel-list: not entering " +
                  Collection() +
                  "/proc: a virtual file system\n"
                  "検索ファイル　：　5\n"
                  "korvel-list: " +
                  Collection() +
                  "/JukeA/Song1/normal.bms: missing #GENRE #ARTIST\n"
                  "korvel-list: " +
                  Collection() +
                  "/JukeA/Song2/korean.bms: read as Korean (CP949)\n"
                  "korvel-list: " +
                  Collection() +
                  "/JukeA/Song2/utf8.bms: read as UTF-8\n"
                  "解析エラー　　：　2\n");
    EXPECT_NE(verbose.out.find("&#49324;&#46993;"), std::string::npos) << "사랑 on the page";
    EXPECT_EQ(verbose.out, quiet.out);
}

// Runs korvel-list with `args` in a child that first closes every inherited
// descriptor above standard error, sets `limit` of `resource` when given,
// and drops root's privileges when `as_nobody`; standard output and error go
// to `out` and `err`. Returns the exit status, -1 when it did not exit.
int RunLimited(const std::vector<std::string>& args, const std::string& out, const std::string& err,
               int resource = -1, rlim_t limit = 0, bool as_nobody = false) {
    return RunInChild([&] {
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
            ::dup2(err_fd, STDERR_FILENO) < 0) {
            return 127;
        }
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
            ::close(fd);
        }
        if (as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return 126;
        }
        if (resource >= 0) {
            rlimit lowered{};
            ::getrlimit(resource, &lowered);
            lowered.rlim_cur = limit;
            ::setrlimit(resource, &lowered);
        }
        const std::string program = KORVEL_LIST_PATH;
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        return 127;
    });
}

// A chart linked into /proc (/proc/self/pagemap was read for ever) is passed
// over with a word under --verbose, and a title of 64 MB of NULs (a sparse
// file) is kept as its first 4 KB: the run ends, within a minute of processor
// time, with a small CSV.
TEST_F(KorvelListTest, VerboseNamesChartsPassedOverAndValuesCut) {
    m_tree.Link("charts/Singles/proc.bms", "/proc/self/pagemap");
    const std::string endless = m_tree.File("charts/Singles/endless.bms", "#ARTIST a\r\n#TITLE x");
    ASSERT_EQ(::truncate(endless.c_str(), off_t{64} << 20), 0);
    const std::string out = m_io.Path("stdout");
    const std::string err = m_io.Path("stderr");
    EXPECT_EQ(RunLimited({"--verbose", "--format", "csv", Collection()}, out, err, RLIMIT_CPU, 60),
              0);
    const std::string said = ReadWholeFile(err);
    EXPECT_NE(said.find("korvel-list: " + Collection() +
                        "/Singles/proc.bms: not read: no regular file of a real file system\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("korvel-list: " + Collection() +
                        "/Singles/endless.bms: cut to the first 4096 bytes: #TITLE\n"),
              std::string::npos)
        << said;
    EXPECT_LT(ReadWholeFile(out).size(), std::size_t{64} * 1024);
}

// Without glibc's converter for CP932 (a minimal system; here its name made
// to lead nowhere) the program aborted with a core dump. It says which
// converter it lacks and ends with status 1, whatever it was asked.
TEST_F(KorvelListTest, WithoutTheCodePageConverterAMessageAndStatus1) {
    const std::string modules = m_io.Folder("gconv");
    m_io.File("gconv/gconv-modules", "alias\tCP932//\tKORVEL-NO-SUCH-CONVERTER//\n");
    const std::string err = m_io.Path("stderr");
    const std::vector<std::vector<std::string>> runs = {
        {Collection()}, {"--format", "csv", Collection()}, {"--no-such-option"}};
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.front());
        const int status = RunInChild([&] {
            ::setenv("GCONV_PATH", modules.c_str(), 1);
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            const std::string program = KORVEL_LIST_PATH;
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            return 127;
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadWholeFile(err),
                  "文字ｺｰﾄﾞ CP932 から UTF-32LE への変換器を開けませんでした (iconv: Invalid "
                  "argument)。glibc の変換ﾓｼﾞｭｰﾙ (gconv) に CP932 がありません。\n");
    }
}

// A search folder that exists but cannot be searched ended in "0 charts",
// exit 0, and an empty page over the old one. Now it is its FileError: exit
// 1, the message, and the old page kept.
TEST_F(KorvelListTest, AFolderThatCannotBeSearchedKeepsTheOldPage) {
    m_tree.Link("loop", "loop");
    m_tree.File("locked/J/Song/a.bms", Chart("G", "T", "1", "A"));
    ::chmod(m_tree.root().c_str(), 0755);
    ::chmod(m_tree.Path("locked").c_str(), 0700);
    const std::string gone = m_tree.Folder("gone");
    const std::string page = m_io.Path("page.html");
    ::chmod(m_io.root().c_str(), 0777);
    const std::string too_long = m_tree.Path(std::string(256, 'n'));
    const struct Case {
        std::string what;
        std::vector<std::string> args;
        bool as_nobody;  // permission bits do not stop root
        std::string message;
    } cases[] = {
        {"link loop",
         {"-o", page, m_tree.Path("loop")},
         false,
         m_tree.Path("loop") + " は無効なﾊﾟｽです。\n"},
        {"name too long", {"-o", page, too_long}, false, too_long + " は無効なﾊﾟｽです。\n"},
        {"no permission",
         {"-o", page, m_tree.Path("locked")},
         true,
         m_tree.Path("locked") + " へのｱｸｾｽは拒否されました。\n"},
        // The shell stayed in a folder deleted under it.
        {"deleted working folder",
         {"-c", "cd '" + gone + "' && rmdir '" + gone + "' && exec '" KORVEL_LIST_PATH "' -o '" +
                    page + "' charts"},
         false,
         "charts は無効なﾊﾟｽです。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_io.File("page.html", "the old page");
        ::chmod(page.c_str(), 0666);
        int status = 0;
        if (c.args[0] == "-c") {
            status =
                RunChild("/bin/sh", c.args, m_io.Path("stdout"), m_io.Path("stderr")).exit_status;
        } else {
            status =
                RunLimited(c.args, m_io.Path("stdout"), m_io.Path("stderr"), -1, 0, c.as_nobody);
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadWholeFile(m_io.Path("stderr")), c.message);
        EXPECT_EQ(ReadWholeFile(page), "the old page");
    }
}

// Few descriptors, a small address space: the page is the same as without
// them, every time (at ulimit -n 5 every chart was lost, at 6 to 8 the exit
// status changed from run to run, and the readers' stacks did not fit).
TEST_F(KorvelListTest, LimitsOnDescriptorsAndAddressSpaceChangeNothing) {
    for (int i = 0; i < 300; ++i) {
        const std::string song = "charts/Many/Song" + std::to_string(i % 30);
        m_tree.File(song + "/" + std::to_string(i) + ".bms",
                    Chart("G", "T" + std::to_string(i), "3", "A"));
    }
    const std::vector<std::string> args = {"--show-clear", Collection()};
    const std::string out = m_io.Path("stdout");
    const std::string err = m_io.Path("stderr");
    ASSERT_EQ(RunLimited(args, out, err), 0);
    const std::string page = ReadWholeFile(out);
    const std::string status = ReadWholeFile(err);
    ASSERT_EQ(status, "検索ファイル　：　303\n解析エラー　　：　2\n");
    struct Limit {
        int resource;
        rlim_t value;
    };
    std::vector<Limit> limits;
    // Not under the sanitizers: the address sanitizer needs terabytes of
    // address space, and the undefined-behaviour one checks types through a
    // pipe of its own, which it cannot make while the readers hold every
    // descriptor there is (it then takes a sound object for a broken one).
#if !defined(__SANITIZE_ADDRESS__)
    for (const rlim_t descriptors : {5u, 6u, 7u, 8u, 12u}) {
        limits.push_back({RLIMIT_NOFILE, descriptors});
    }
    limits.push_back({RLIMIT_AS, rlim_t{100} << 20});
#endif
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.value);
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(RunLimited(args, out, err, limit.resource, limit.value), 0);
            EXPECT_EQ(ReadWholeFile(err), status);
            EXPECT_TRUE(ReadWholeFile(out) == page) << "a different page";
        }
    }
}

// Memory running out is reported like a file error, not a crash: clear.dat
// lines are kept, so a huge line under an address-space limit runs out.
TEST_F(KorvelListTest, RunningOutOfMemoryIsAMessageNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs terabytes of address space";
#endif
    const std::string clear_dat = m_tree.Path("charts/clear.dat");
    ASSERT_EQ(::truncate(clear_dat.c_str(), off_t{1} << 30), 0);  // sparse: no disk used
    const std::string err = m_io.Path("stderr");
    const int status = RunInChild([&] {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 256u << 20;
        ::setrlimit(RLIMIT_AS, &limit);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        const std::string program = KORVEL_LIST_PATH;
        const std::string folder = Collection();
        char show_clear[] = "--show-clear";
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), show_clear,
                                   const_cast<char*>(folder.c_str()), nullptr};
        ::execv(program.c_str(), argv.data());
        return 127;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadWholeFile(err), "検索ファイル　：　3\nﾒﾓﾘが不足しています。\n");
}

// CSV and JSON go where the page goes, standard output or -o, the same
// bytes either way; the digests are those of the charts' bytes.
TEST_F(KorvelListTest, CsvAndJsonToStandardOutputOrAFile) {
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> args = {"--show-clear", "--format", format, "--hash",
                                               Collection()};
        const ChildResult to_stdout = Run(args);
        ASSERT_EQ(to_stdout.exit_status, 0) << to_stdout.err;
        EXPECT_EQ(to_stdout.err, "検索ファイル　：　3\n解析エラー　　：　2\n");
        const std::string file = m_io.Path(std::string("list.") + format);
        std::vector<std::string> with_file = args;
        with_file.insert(with_file.begin(), {"-o", file});
        ASSERT_EQ(Run(with_file).exit_status, 0);
        EXPECT_EQ(ReadWholeFile(file), to_stdout.out);
        EXPECT_EQ(CountOf(to_stdout.out, "8a2cf296a2219af2ddaae6a6809438ab"), 1u)
            << "the md5 of single.bms";
    }
    const std::string csv = Run({"--format=csv", Collection()}).out;
    EXPECT_EQ(
        csv.rfind(
            "\xEF\xBB\xBFjuke,path,genre,title,level,artist,clear,missing,encoding,path_bytes\r\n",
            0),
        0u);
    const auto json = nlohmann::json::parse(Run({"--format=json", Collection()}).out);
    EXPECT_EQ(json["folder"], Collection());
    EXPECT_EQ(json["charts"].size(), 3u);
}

// The bytes percent-encoded `encoded` stands for.
std::string PercentDecoded(const std::string& encoded) {
    std::string bytes;
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        if (encoded[at] == '%' && at + 2 < encoded.size()) {
            bytes += static_cast<char>(std::stoi(encoded.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            bytes += encoded[at];
        }
    }
    return bytes;
}

// In CSV and JSON each path names its own file, whatever its name's text:
// the twins «x&#9829;» and «x♥», and a raw Shift_JIS folder beside its UTF-8
// form. A reference typed in a chart stays as typed, whatever its encoding;
// the page shows all of them as it always did.
TEST_F(KorvelListTest, CsvAndJsonPathsNameTheirOwnFiles) {
    TempTree tree;
    struct Made {
        std::string juke;  // as the outputs show it
        std::string path;
        std::string bytes;
    };
    std::vector<Made> made;
    const auto make = [&](const std::string& juke, const std::string& shown,
                          const std::string& title) {
        const std::string bytes = Chart("G", title, "1", "A") + "#COMMENT " + juke + "\r\n";
        made.push_back({shown, tree.File(juke + "/S/hyper.bms", bytes), bytes});
    };
    make("x&#9829;", "x&#9829;", "\xE6\xA1\x9C &#9829;");        // UTF-8: 桜
    make("x\xE2\x99\xA5", "x\xE2\x99\xA5", "\x8D\xF7 &#9829;");  // Shift_JIS: 桜
    make("\x82\xA2", "\xE3\x81\x84", "raw");                     // い, raw Shift_JIS
    make("\xE3\x81\x84", "\xE3\x81\x84", "utf");
    const auto check = [&](const std::string& juke, const std::string& path,
                           const std::string& path_bytes) {
        const std::string opened = path_bytes.empty() ? path : PercentDecoded(path_bytes);
        const std::string bytes = ReadWholeFile(opened);
        std::size_t found = 0;
        for (const Made& m : made) {
            if (m.bytes == bytes) {
                ++found;
                EXPECT_EQ(juke, m.juke) << path;
                EXPECT_EQ(path_bytes.empty(), m.path == path) << path;
            }
        }
        EXPECT_EQ(found, 1u) << path;
    };

    const ChildResult json_run = Run({"--format=json", tree.root()});
    ASSERT_EQ(json_run.exit_status, 0) << json_run.err;
    const auto json = nlohmann::json::parse(json_run.out);
    ASSERT_EQ(json["charts"].size(), 4u);
    std::size_t inexact = 0;
    for (const auto& chart : json["charts"]) {
        const std::string bytes = chart.value("path_bytes", std::string());
        inexact += bytes.empty() ? 0U : 1U;
        check(chart["juke"], chart["path"], bytes);
        const std::string juke = chart["juke"];
        if (juke.rfind('x', 0) == 0) {
            // 桜 and the reference typed, in a UTF-8 and a Shift_JIS chart.
            EXPECT_EQ(chart["title"], "\xE6\xA1\x9C &#9829;") << juke;
            EXPECT_EQ(chart["encoding"], juke == "x&#9829;" ? "UTF-8" : "Shift_JIS");
        }
    }
    EXPECT_EQ(inexact, 1u);

    const ChildResult csv_run = Run({"--format=csv", tree.root()});
    ASSERT_EQ(csv_run.exit_status, 0) << csv_run.err;
    std::size_t lines = 0;
    for (std::size_t at = csv_run.out.find("\r\n") + 2; at < csv_run.out.size();) {
        const std::size_t end = csv_run.out.find("\r\n", at);
        const std::string line = csv_run.out.substr(at, end - at);
        at = end + 2;
        const std::size_t first = line.find(',');
        const std::size_t second = line.find(',', first + 1);
        check(line.substr(0, first), line.substr(first + 1, second - first - 1),
              line.substr(line.rfind(',') + 1));
        ++lines;
    }
    EXPECT_EQ(lines, 4u);

    // The page shows each title as its CP932 text: 桜 and the reference.
    const std::string page = Run({tree.root()}).out;
    EXPECT_EQ(CountOf(page, "<td nowrap align=center>\x8D\xF7 &#9829;</td>"), 2u);
}

// The table's three files, written together; a run that fails writes none
// and leaves the ones before as they were.
TEST_F(KorvelListTest, TableFilesAllOrNone) {
    const std::string table = m_io.Path("table");
    m_io.Folder("table");
    const ChildResult made =
        Run({"--table", table, "--table-name", "夜桜", "--by-juke", Collection()});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    const std::string names[] = {"index.html", "header.json", "data.json"};
    std::vector<std::string> before;
    const auto in_table = [&](const std::string& name) { return table + "/" += name; };
    for (const std::string& name : names) {
        before.push_back(ReadWholeFile(in_table(name)));
    }
    EXPECT_EQ(before[0].find("<meta name=\"bmstable\" content=\"header.json\">\r\n"),
              before[0].find("\r\n") + 2);
    EXPECT_EQ(nlohmann::json::parse(before[1])["name"], "夜桜");
    EXPECT_EQ(nlohmann::json::parse(before[2]).size(), 3u);

    // A clear list that cannot be read.
    std::filesystem::rename(m_tree.Path("charts/clear.dat"), m_tree.Path("clear.dat"));
    const ChildResult failed = Run({"--table", table, "--show-clear", Collection()});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_NE(failed.err.find("clear.dat"), std::string::npos) << failed.err;
    std::filesystem::rename(m_tree.Path("clear.dat"), m_tree.Path("charts/clear.dat"));

    // The last of the three cannot be written: the first two stay too.
    std::filesystem::rename(table + "/data.json", m_io.Path("data.json"));
    m_io.Folder("table/data.json");
    EXPECT_EQ(Run({"--table", table, "--by-juke", Collection()}).exit_status, 1);
    std::filesystem::remove(table + "/data.json");
    std::filesystem::rename(m_io.Path("data.json"), table + "/data.json");

    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadWholeFile(in_table(names[i])), before[i]) << names[i];
    }
    EXPECT_EQ(NamesIn(table).size(), 3u) << "no temporary file left";

    // A folder that is not there is made where its own folder is, and a
    // deeper one fails before the search.
    const ChildResult made_new = Run({"--table", m_io.Path("new"), Collection()});
    EXPECT_EQ(made_new.exit_status, 0) << made_new.err;
    EXPECT_EQ(NamesIn(m_io.Path("new")).size(), 3u);
    const ChildResult nowhere = Run({"--table", m_io.Path("nowhere/deeper"), Collection()});
    EXPECT_EQ(nowhere.exit_status, 1);
    EXPECT_EQ(nowhere.err, m_io.Path("nowhere/deeper") + " が見つかりません。\n");
    EXPECT_FALSE(std::filesystem::exists(m_io.Path("nowhere")));
}

}  // namespace
}  // namespace korvel::testing
