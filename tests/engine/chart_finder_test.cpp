/*
 * Builds small folder trees on disk, scans them with CChartFinder and compares the entries it
 * holds with texts put together by hand. Found wraps the usual path of one fresh finder, one scan
 * and an optional gathering, and EntriesOf reads the result back; tests that need several scans
 * drive a finder directly. In the juke modes an entry is a juke name, GET_JUKE and the full path,
 * while kAllSubfolders gives the bare path. Listing order belongs to the file system, so where it
 * matters the expected order is taken from a listing or both sides are sorted.
 */
#include "chart_finder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chart_entry.h"
#include "file_system.h"
#include "sjis_text.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using korvel::testing::TempTree;
using Entries = std::vector<std::string>;

constexpr const char* kTop = "TOP DIRECTORYGET_JUKE";
// "ソフト" as raw Shift_JIS bytes and as UTF-8.
constexpr const char* kSoftSjis = "\x83\x5C\x83\x74\x83\x67";
constexpr const char* kSoftUtf8 = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";

// Reads every entry by index and checks on each call that the two size getters agree. EXPECT does
// not stop the helper, so the entries still come back for the caller's own comparison.
Entries EntriesOf(const CChartFinder& finder) {
    EXPECT_EQ(finder.GetCount(), finder.GetSize());
    Entries entries;
    for (std::int32_t i = 0; i < finder.GetSize(); ++i) {
        entries.push_back(finder.GetAt(i));
    }
    return entries;
}

// The finder is new on each call because Scan appends to what is already held. Without `gather`
// the entries come back in the order the scan found them.
Entries Found(const std::string& folder, CChartFinder::ScanMode mode, bool gather = false) {
    CChartFinder finder;
    finder.Reset();
    finder.Scan(folder, mode);
    if (gather) {
        finder.GatherTopDirectory();
    }
    return EntriesOf(finder);
}

// Takes its argument by value, so the caller's list keeps its order.
Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The names of `folder` in the order the file system lists them.
std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Opens the chart by the text path an entry carries, which may differ from the bytes of the name
// on disk. Getting the right content back shows that the text still leads to the file.
std::string ReadChart(const std::string& text_path) {
    fs::InputFile file(text_path);
    std::string content;
    char buffer[256];
    // A read of 0 bytes ends the loop; longer files are appended in pieces of up to 256 bytes.
    for (std::size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) {
        content.append(buffer, got);
    }
    return content;
}

// The tree of the description's example: S/JukeA/Song1/a.bms, S/Song2/b.bms,
// S/c.bms and S/JukeA/Song1/Deep/d.bms.
class ExampleTree : public ::testing::Test {
protected:
    // One chart for each depth: c.bms in the search folder, b.bms one folder down, a.bms two down
    // and d.bms three down. The juke layout takes just the middle two.
    void SetUp() override {
        tree_.File("S/JukeA/Song1/a.bms", "a");
        tree_.File("S/Song2/b.bms", "b");
        tree_.File("S/c.bms", "c");
        tree_.File("S/JukeA/Song1/Deep/d.bms", "d");
    }
    std::string S(const std::string& relative = "") const {
        return relative.empty() ? tree_.Path("S") : tree_.Path("S/" + relative);
    }
    TempTree tree_;
};

// c.bms lies too high and d.bms too deep for the juke layout, so neither may appear in the
// expected lists.
TEST_F(ExampleTree, JukeLayoutListsSecondLevelChartsAndGathersTopDirectoryFirst) {
    const std::string a = std::string("JukeAGET_JUKE") + S("JukeA/Song1/a.bms");
    const std::string b = kTop + S("Song2/b.bms");
    Entries in_listing_order;
    // The file system may list JukeA or Song2 first, so the expected order is read from the folder
    // itself. After gathering, b comes first whichever way they were listed.
    for (const std::string& name : Listed(S())) {
        if (name == "JukeA") {
            in_listing_order.push_back(a);
        } else if (name == "Song2") {
            in_listing_order.push_back(b);
        }
    }
    EXPECT_EQ(Found(S(), CChartFinder::kJukeSearchFolder), in_listing_order);
    EXPECT_EQ(Found(S(), CChartFinder::kJukeSearchFolder, true), (Entries{b, a}));
}

// Every chart below `folder`, depth first in listing order, as the
// all-subfolders layout must list them.
void CollectInListingOrder(const std::string& folder, Entries& charts) {
    // A subfolder is walked at the point where it is listed, not after the files beside it. The
    // scan has to interleave folders and charts in the same way to match.
    for (const std::string& name : Listed(folder)) {
        const std::string path = folder + "/" + name;
        if (std::filesystem::is_directory(path)) {
            CollectInListingOrder(path, charts);
        } else if (name.size() > 4 && name.substr(name.size() - 4) == ".bms") {
            // The length test before this guards substr: for a name shorter than four characters,
            // size() - 4 would wrap round to a huge offset and substr would throw.
            charts.push_back(path);
        }
    }
}

TEST_F(ExampleTree, AllSubfoldersLayoutListsEveryChartInListingOrder) {
    // More folders and charts, so that listing order and sorted order part.
    for (const char* name : {"S/k/q.bms", "S/k/r/s.bms", "S/m.bms", "S/z/a.bms", "S/a/z.bms",
                             "S/Song2/e.bms", "S/Song2/f.bms"}) {
        tree_.File(name);
    }
    Entries expected;
    CollectInListingOrder(S(), expected);
    // Four charts from SetUp and the seven added here. Without this check, a helper that collected
    // nothing would agree with a scan that found nothing.
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(Found(S(), CChartFinder::kAllSubfolders), expected);
    // Bare paths do not begin with TOP DIRECTORY, so gathering has nothing to move and the order
    // stays.
    EXPECT_EQ(Found(S(), CChartFinder::kAllSubfolders, true), expected);
}

// JukeA plays two parts here: its own chart top.bms goes under TOP DIRECTORY, while a.bms in its
// song folder Song1 goes under the juke JukeA.
TEST_F(ExampleTree, FirstLevelFolderWithChartsAndSongFoldersGivesBothJukes) {
    tree_.File("S/JukeA/top.bms");
    const Entries gathered = Found(S(), CChartFinder::kJukeSearchFolder, true);
    ASSERT_EQ(gathered.size(), 3u);
    // Which of the two gathered entries leads depends on the listing, so they are compared sorted.
    // The third place is fixed, as just one entry is left for it.
    EXPECT_EQ(Sorted({gathered[0], gathered[1]}),
              Sorted({kTop + S("JukeA/top.bms"), kTop + S("Song2/b.bms")}));
    EXPECT_EQ(gathered[2], std::string("JukeAGET_JUKE") + S("JukeA/Song1/a.bms"));
}

TEST_F(ExampleTree, RelativeAndUntidyFolderTextsGiveTheSameFullPaths) {
    const Entries juke = Found(S(), CChartFinder::kJukeSearchFolder);
    const Entries all = Found(S(), CChartFinder::kAllSubfolders);
    ASSERT_EQ(all.size(), 4u);
    const std::filesystem::path saved = std::filesystem::current_path();
    // The relative texts below resolve against the working directory, which belongs to the whole
    // process and not just to this test.
    std::filesystem::current_path(tree_.root());
    for (const std::string& folder :
         {std::string("S"), std::string("S/"), std::string("./S//"), std::string("S/JukeA/.."),
          std::string("S/JukeA/Song1/../../."), S() + "/", S() + "//JukeA/../"}) {
        // Each text names S once the dots and doubled slashes are worked out:
        // S/JukeA/Song1/../../. goes two folders down and two back up. The entries must match
        // those of the plain full path byte for byte.
        EXPECT_EQ(Found(folder, CChartFinder::kJukeSearchFolder), juke) << folder;
        EXPECT_EQ(Found(folder, CChartFinder::kAllSubfolders), all) << folder;
    }
    // Put back before the tree is removed, so that later tests do not start in a folder that is
    // gone. The loop uses EXPECT, which carries on after a mismatch, so a failed comparison still
    // reaches this line.
    std::filesystem::current_path(saved);
}

// The two names are matched in any letter case and at every depth, but as whole names: RECYCLEDX
// and bm98wav2 are entered like ordinary folders.
TEST(ChartFinder, RecycleBinAndSoundFoldersAreNeverEntered) {
    TempTree tree;
    for (const char* name :
         {"S/RECYCLED/x.bms", "S/Recycled/Song/x.bms", "S/BM98WAV/Song/x.bms", "S/bm98wav/x.bms",
          "S/J/RECYCLED/x.bms", "S/J/recycled/x.bms", "S/J/Bm98Wav/x.bms", "S/J/Song/BM98WAV/x.bms",
          "S/J/Song/Recycled/x.bms", "S/x.bms", "S/J/Song/song.bms", "S/J/top.bms",
          "S/RECYCLEDX/top.bms", "S/J/bm98wav2/song.bms"}) {
        tree.File(name);
    }
    const std::string s = tree.Path("S");
    EXPECT_EQ(Sorted(Found(s, CChartFinder::kAllSubfolders)),
              Sorted({s + "/x.bms", s + "/J/Song/song.bms", s + "/J/top.bms",
                      s + "/RECYCLEDX/top.bms", s + "/J/bm98wav2/song.bms"}));
    // S/x.bms is missing here because the juke layout lists no charts of the search folder itself.
    // J gives both kinds of entry: its own top.bms, and the charts of its song folders Song and
    // bm98wav2.
    EXPECT_EQ(Sorted(Found(s, CChartFinder::kJukeSearchFolder)),
              Sorted({std::string("JGET_JUKE") + s + "/J/Song/song.bms",
                      std::string("JGET_JUKE") + s + "/J/bm98wav2/song.bms",
                      kTop + s + "/J/top.bms", kTop + s + "/RECYCLEDX/top.bms"}));
    // Only folders below the search folder are passed over, not the search
    // folder itself.
    EXPECT_EQ(Found(tree.Path("S/RECYCLED"), CChartFinder::kAllSubfolders),
              (Entries{tree.Path("S/RECYCLED/x.bms")}));
}

// The cases fit one rule: what follows the last dot, or the whole name if it has no dot, must be
// bms in any ASCII letter case. So "bms" is a chart and "xbms" is not. Dots are sought by
// Shift_JIS character: in \x83\x83.bms the first two bytes pair up and leave the dot free, while
// in \x83.bms the dot is swallowed.
TEST(ChartFinder, ChartsAreTheFilesWhoseTextEndsInBms) {
    struct Case {
        std::string name;
        bool chart;
    } const cases[] = {
        {"X.BMS", true},
        {"x.Bms", true},
        {"bms", true},
        {"BmS", true},
        {".bms", true},
        {"a.b.bms", true},
        {"\xE6\x9B\xB2.bms", true},  // 曲.bms in UTF-8
        {"\x83\x5C.bms", true},      // ソ.bms, raw Shift_JIS
        {"x.bms.txt", false},
        {"x.bmsx", false},
        {"x.bme", false},
        {"xbms", false},
        {"x.bm", false},
        {"x.", false},
        {"x.\xEF\xBD\x82\xEF\xBD\x8D\xEF\xBD\x93", false},  // x.ｂｍｓ
        // A raw Shift_JIS lead byte takes the "." as its second byte: the name
        // has no "." at all.
        {"\x83.bms", false},
        {"\x83\x83.bms", true},
    };
    TempTree tree;
    Entries charts;
    for (const Case& c : cases) {
        tree.File("S/" + c.name);
        if (c.chart) {
            // The file is made under its raw name, but the finder reports names as text, so the
            // expected path goes through the same conversion.
            charts.push_back(tree.Path("S/") + fs::NameToText(c.name));
        }
    }
    tree.Folder("S/folder.bms");  // a folder is never a chart
    EXPECT_EQ(Sorted(Found(tree.Path("S"), CChartFinder::kAllSubfolders)), Sorted(charts));
}

TEST(ChartFinder, GatheringPutsTopDirectoryEntriesFirstInReverse) {
    // Each scan of one song or first-level folder appends one entry, so the
    // found order is A1, T1, B1, T2, A2.
    TempTree tree;
    for (const char* name :
         {"S/A/s1/a1.bms", "S/T1/t1.bms", "S/B/s1/b1.bms", "S/T2/t2.bms", "S/A/s2/a2.bms"}) {
        tree.File(name);
    }
    CChartFinder finder;
    // These two modes scan a single folder in the part the mode gives it. As a song folder, S/A/s1
    // takes its juke from the folder above, A; as a first-level folder, S/T1 files its chart under
    // TOP DIRECTORY.
    finder.Scan(tree.Path("S/A/s1"), CChartFinder::kJukeSongFolder);
    finder.Scan(tree.Path("S/T1"), CChartFinder::kJukeFirstLevel);
    finder.Scan(tree.Path("S/B/s1"), CChartFinder::kJukeSongFolder);
    finder.Scan(tree.Path("S/T2"), CChartFinder::kJukeFirstLevel);
    finder.Scan(tree.Path("S/A/s2"), CChartFinder::kJukeSongFolder);
    const std::string a1 = "AGET_JUKE" + tree.Path("S/A/s1/a1.bms");
    const std::string t1 = kTop + tree.Path("S/T1/t1.bms");
    const std::string b1 = "BGET_JUKE" + tree.Path("S/B/s1/b1.bms");
    const std::string t2 = kTop + tree.Path("S/T2/t2.bms");
    const std::string a2 = "AGET_JUKE" + tree.Path("S/A/s2/a2.bms");
    // Five scans without a Reset between them leave five entries, which shows that Scan adds to
    // the list and does not replace it.
    ASSERT_EQ(EntriesOf(finder), (Entries{a1, t1, b1, t2, a2}));

    finder.GatherTopDirectory();
    // The result is as if each TOP DIRECTORY entry in turn moved to the front: t1 goes first, then
    // t2 goes ahead of it. The others close up in their old order a1, b1, a2.
    EXPECT_EQ(EntriesOf(finder), (Entries{t2, t1, a1, b1, a2}));
    finder.GatherTopDirectory();  // again: the two groups each reverse in place
    // Starting from t2, t1, the same moves bring t1 to the front last, so that pair swaps while
    // a1, b1, a2 stay put. Gathering twice is therefore not the same as gathering once.
    EXPECT_EQ(EntriesOf(finder), (Entries{t1, t2, a1, b1, a2}));
    finder.Reset();
    EXPECT_EQ(finder.GetCount(), 0);
    EXPECT_EQ(finder.GetSize(), 0);
}

// Gathering goes by how an entry begins, not by the exact juke name, so a real folder called TOP
// DIRECTORYX moves to the front along with the true top-directory entries.
TEST(ChartFinder, AJukeNamedTopDirectorySomethingIsGatheredToo) {
    TempTree tree;
    tree.File("S/TOP DIRECTORYX/Song/x.bms");
    tree.File("S/J/Song/j.bms");
    tree.File("S/J/t.bms");
    const std::string s = tree.Path("S");
    const Entries gathered = Found(s, CChartFinder::kJukeSearchFolder, true);
    ASSERT_EQ(gathered.size(), 3u);
    EXPECT_EQ(Sorted({gathered[0], gathered[1]}),
              Sorted({"TOP DIRECTORYXGET_JUKE" + s + "/TOP DIRECTORYX/Song/x.bms",
                      kTop + s + "/J/t.bms"}));
    EXPECT_EQ(gathered[2], "JGET_JUKE" + s + "/J/Song/j.bms");
    // Picks whichever of the first two entries is not t.bms, as their order depends on the
    // listing. Splitting it must still give the folder's full name.
    EXPECT_EQ(
        SplitChartEntry(gathered[0] == kTop + s + "/J/t.bms" ? gathered[1] : gathered[0]).juke,
        "TOP DIRECTORYX");
}

TEST(ChartFinder, AJukeNamedInShiftJisOrUtf8HasItsShiftJisName) {
    for (const char* native : {kSoftSjis, kSoftUtf8}) {
        TempTree tree;
        tree.File(std::string("S/") + native + "/Song/a.bms", "chart");
        tree.File(std::string("S/") + native + "/b.bms", "top");
        // The expected text is the same in both rounds, though the folder on disk is named in
        // Shift_JIS in one and in UTF-8 in the other.
        const std::string folder = tree.Path("S/") + kSoftSjis;  // as text
        const Entries entries = Found(tree.Path("S"), CChartFinder::kJukeSearchFolder, true);
        ASSERT_EQ(entries, (Entries{kTop + folder + "/b.bms",
                                    kSoftSjis + std::string("GET_JUKE") + folder + "/Song/a.bms"}))
            << native;
        const ChartEntryParts parts = SplitChartEntry(entries[1]);
        EXPECT_EQ(parts.juke, kSoftSjis);
        // In the UTF-8 round the path text differs from the name on disk, so this read succeeds
        // only if the text is mapped back to the real folder.
        EXPECT_EQ(ReadChart(std::string(parts.path)), "chart");
        EXPECT_EQ(ReadChart(std::string(SplitChartEntry(entries[0]).path)), "top");
    }
}

TEST(ChartFinder, NamesCp932LacksBecomeReferencesThatStillOpen) {
    // "가〜" (U+AC00, U+301C) holds song folder "각" (U+AC01, whose UTF-8 ends
    // in 0x81, a Shift_JIS lead byte) with the chart "각.bms".
    TempTree tree;
    // The expected references are the decimal code points: U+AC00 is 44032, U+301C is 12316 and
    // U+AC01 is 44033. References are plain ASCII, so the lead byte 0x81 that ends the song
    // folder's UTF-8 name cannot pair with the separator after it.
    const std::string juke = "\xEA\xB0\x80\xE3\x80\x9C";
    const std::string song = "\xEA\xB0\x81";
    tree.File("S/" + juke + "/" + song + "/" + song + ".bms", "hangul");
    const std::string juke_text = "&#44032;&#12316;";
    const std::string song_text = "&#44033;";
    const std::string path =
        tree.Path("S/") + juke_text + "/" + song_text + "/" + song_text + ".bms";

    const Entries entries = Found(tree.Path("S"), CChartFinder::kJukeSearchFolder);
    ASSERT_EQ(entries, (Entries{juke_text + "GET_JUKE" + path}));
    const ChartEntryParts parts = SplitChartEntry(entries[0]);
    EXPECT_EQ(parts.juke, juke_text);
    EXPECT_EQ(parts.path, path);
    // The separators stay at character starts: the name after the last one,
    // and the juke as the name of the folder above the song folder.
    const Pos last = FindLastChar(parts.path, '/');
    EXPECT_EQ(Mid(parts.path, last + 1), song_text + ".bms");
    const Text folder = Left(parts.path, last);
    const Text first_level = Left(folder, FindLastChar(folder, '/'));
    EXPECT_EQ(Mid(first_level, FindLastChar(first_level, '/') + 1), juke_text);
    // Folder and file names were all turned into references, so opening the path has to map each
    // part back to its name on disk.
    EXPECT_EQ(ReadChart(path), "hangul");

    EXPECT_EQ(Found(tree.Path("S"), CChartFinder::kAllSubfolders), (Entries{path}));
}

TEST(ChartFinder, OnlyRegularFilesAfterLinksAreCharts) {
    TempTree tree;
    tree.File("S/J/real.bms");
    tree.Link("S/J/linked.bms", "real.bms");
    // Opening a FIFO for reading normally blocks until a writer appears, so it has to be turned
    // down by its type although its name ends in .bms.
    tree.Fifo("S/J/x.bms");
    tree.Link("S/J/broken.bms", "nowhere.bms");
    tree.Fifo("S/J/Song");  // neither a folder nor a chart
    const std::string j = tree.Path("S/J");
    EXPECT_EQ(Sorted(Found(tree.Path("S"), CChartFinder::kAllSubfolders)),
              Sorted({j + "/real.bms", j + "/linked.bms"}));
    // linked.bms is listed under its own name beside its target, because a link counts as what it
    // leads to. broken.bms leads nowhere and is dropped.
    EXPECT_EQ(Sorted(Found(tree.Path("S"), CChartFinder::kJukeSearchFolder)),
              Sorted({kTop + j + "/real.bms", kTop + j + "/linked.bms"}));
}

TEST(ChartFinder, NothingToFindGivesZero) {
    TempTree tree;
    tree.Folder("empty");
    tree.File("file.bms");
    // This tree does hold a chart, top.bms, but it lies in the search folder itself, and the song
    // folder has just an empty folder in it. The juke layout must therefore find nothing.
    tree.Folder("deep/J/Song/Deep");
    tree.File("deep/top.bms");
    for (const std::string& folder :
         {tree.Path("missing"), tree.Path("empty"), tree.Path("file.bms"), tree.Path("missing/x"),
          std::string()}) {
        for (const auto mode : {CChartFinder::kJukeSearchFolder, CChartFinder::kAllSubfolders}) {
            // Scanned without a Reset first: a newly made finder already starts empty.
            CChartFinder finder;
            finder.Scan(folder, mode);
            EXPECT_EQ(finder.GetCount(), 0) << folder;
            EXPECT_EQ(finder.GetSize(), 0) << folder;
        }
    }
    EXPECT_TRUE(Found(tree.Path("deep"), CChartFinder::kJukeSearchFolder).empty());
}

// The links up, self and root lead back to S or S/a, which are on the path being scanned, so they
// are not entered. S/b/side leads to a folder that is not above it, so x.bms appears a second time
// under that path; a rule of visiting each folder once would lose it.
TEST(ChartFinder, LinkLoopsEndAndOtherLinkedFoldersAreScanned) {
    TempTree tree;
    tree.File("S/a/x.bms");
    tree.Link("S/a/up", "..");
    tree.Link("S/a/self", ".");
    tree.Link("S/a/root", tree.Path("S"));
    tree.Link("S/b/side", "../a");  // not on the scan path: scanned again
    const std::string s = tree.Path("S");
    EXPECT_EQ(Sorted(Found(s, CChartFinder::kAllSubfolders)),
              Sorted({s + "/a/x.bms", s + "/b/side/x.bms"}));
}

// A chain of folders deep enough that its full path exceeds PATH_MAX, made
// and removed relative to each folder as the kernel refuses the whole path.
class DeepChain {
public:
    // Goes down one folder at a time, making and opening each child relative to its parent, so no
    // call is given the long path. `base` must already exist. The parent is closed once the child
    // is open, and the last descriptor stays open for File.
    DeepChain(const std::string& base, std::size_t depth) : base_(base) {
        const std::string name(200, 'd');
        int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
        for (std::size_t i = 0; i < depth; ++i) {
            ::mkdirat(folder, name.c_str(), 0755);
            const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            folder = next;
            names_.push_back(name);
        }
        bottom_ = folder;
    }
    ~DeepChain() {
        // Empty each folder from the bottom up.
        for (std::size_t level = names_.size(); level-- > 0;) {
            // Level n is the folder n steps below the base, so level + 1 is the folder named by
            // names_[level]. A folder must be empty before it can be removed, hence the order from
            // the deepest up.
            const int folder = OpenLevel(level + 1);
            for (const std::string& file : files_) {
                // File writes to the deepest folder only, so there is nothing to unlink on the
                // other levels.
                if (level + 1 == names_.size()) {
                    ::unlinkat(folder, file.c_str(), 0);
                }
            }
            ::close(folder);
            // Removing a folder needs its parent open, so the chain is walked again from the base
            // for each level.
            const int parent = OpenLevel(level);
            ::unlinkat(parent, names_[level].c_str(), AT_REMOVEDIR);
            ::close(parent);
        }
        ::close(bottom_);
    }
    // A copy would close the same descriptor and remove the same folders a second time.
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // Writes `content` to file `name` in the deepest folder.
    void File(const std::string& name, const std::string& content) {
        const int fd = ::openat(bottom_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
        // Remembered for the destructor, which could not remove the deepest folder with a file
        // still in it.
        files_.push_back(name);
    }
    // The full path of `level` folders below the base.
    std::string Path(std::size_t level) const {
        std::string path = base_;
        for (std::size_t i = 0; i < level; ++i) {
            path += "/" + names_[i];
        }
        return path;
    }
    std::size_t depth() const { return names_.size(); }

private:
    // Returns an open descriptor that the caller must close. Level 0 gives the base itself.
    int OpenLevel(std::size_t level) const {
        int folder = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY);
        for (std::size_t i = 0; i < level; ++i) {
            const int next = ::openat(folder, names_[i].c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            folder = next;
        }
        return folder;
    }
    std::string base_;
    std::vector<std::string> names_;
    std::vector<std::string> files_;
    int bottom_ = -1;
};

TEST(ChartFinder, PathsLongerThanPathMaxAreScannedAndOpened) {
    TempTree tree;
    const std::string s = tree.Folder("S");
    // Each level adds 201 bytes, a separator and a 200-byte name. With a PATH_MAX of 4096 the
    // depth is 4096 / 200 + 2 = 22, so the chain alone is 22 * 201 = 4422 bytes long. The chain is
    // declared after the tree and so is destroyed first, while its base still exists.
    DeepChain chain(s, PATH_MAX / 200 + 2);
    // A raw Shift_JIS chart name: mapping it back looks it up along the path.
    const std::string chart = std::string(kSoftSjis) + ".bms";
    chain.File(chart, "deep");
    const std::string path = chain.Path(chain.depth()) + "/" + chart;
    ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));

    EXPECT_EQ(Found(s, CChartFinder::kAllSubfolders), (Entries{path}));
    EXPECT_EQ(ReadChart(path), "deep");
    // The search folder itself beyond PATH_MAX.
    EXPECT_EQ(Found(chain.Path(chain.depth() - 1), CChartFinder::kAllSubfolders), (Entries{path}));
    // Scanning the deepest folder directly as a first-level folder checks that the juke modes
    // handle long paths too.
    EXPECT_EQ(Found(chain.Path(chain.depth()), CChartFinder::kJukeFirstLevel),
              (Entries{kTop + path}));
}

}  // namespace
}  // namespace korvel
