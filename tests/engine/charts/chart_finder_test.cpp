#include "charts/chart_finder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <set>

#include "child_process.h"
#include "deep_chain.h"
#include "resource_limit.h"
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "charts/chart_entry.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "search_folder.h"
#include "shared_texts.h"
#include "temp_tree.h"
#include "text/sjis_text.h"
#include "working_folder.h"

namespace korvel {
namespace {

using korvel::testing::JoinPath;
using korvel::testing::TempTree;
using korvel::testing::ToNative;
using Entries = std::vector<std::string>;

using korvel::testing::kSoftSjis;
using korvel::testing::kSoftUtf8;
using korvel::testing::SearchFolder;

// Entries are shown as their juke, "|" and their text path; the path alone
// when they have no juke.
const std::string kTop = "TOP DIRECTORY|";

Entries EntriesOf(const std::vector<ChartEntry>& found) {
    Entries entries;
    for (const ChartEntry& entry : found) {
        entries.push_back(entry.juke.empty() ? entry.path : entry.juke + "|" + entry.path);
    }
    return entries;
}

// The charts FindCharts finds in `folder` scanned in `mode`.
std::vector<ChartEntry> Scan(const std::string& folder, ScanMode mode,
                             const ScanObserver& observer = {},
                             const ChartExtensions& extensions = BmsExtensions()) {
    return FindCharts(SearchFolder(folder), FindOptions{mode, extensions}, observer).entries;
}

Entries Found(const std::string& folder, ScanMode mode, bool gather = false,
              const ChartExtensions& extensions = BmsExtensions()) {
    std::vector<ChartEntry> found = Scan(folder, mode, {}, extensions);
    if (gather) {
        GatherTopDirectory(found);
    }
    return EntriesOf(found);
}

const fs::NativeString& NativeOf(const std::vector<ChartEntry>& found, std::size_t index) {
    return found[index].native;
}

Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string ReadChart(const fs::NativeString& native) {
    fs::InputFile file(native, "chart");
    std::string content;
    char buffer[256];
    for (std::size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) {
        content.append(buffer, got);
    }
    return content;
}

// A tree of the finder's example: S/JukeA/Song1/a.bms, S/Song2/b.bms,
// S/c.bms and S/JukeA/Song1/Deep/d.bms.
class ExampleTree : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.File("S/JukeA/Song1/a.bms", "a");
        m_tree.File("S/Song2/b.bms", "b");
        m_tree.File("S/c.bms", "c");
        m_tree.File("S/JukeA/Song1/Deep/d.bms", "d");
    }
    std::string S(const std::string& relative = "") const {
        return relative.empty() ? m_tree.Path("S") : m_tree.Path("S/" + relative);
    }
    TempTree m_tree;
};

TEST_F(ExampleTree, JukeLayoutListsSecondLevelChartsAndGathersTopDirectoryFirst) {
    const std::string a = std::string("JukeA|") + S("JukeA/Song1/a.bms");
    const std::string b = kTop + S("Song2/b.bms");
    EXPECT_EQ(Found(S(), ScanMode::kJukeSearchFolder), (Entries{a, b}));
    EXPECT_EQ(Found(S(), ScanMode::kJukeSearchFolder, true), (Entries{b, a}));
}

TEST_F(ExampleTree, AllSubfoldersLayoutListsEveryChartInNameOrder) {
    for (const char* name : {"S/k/q.bms", "S/k/r/s.bms", "S/m.bms", "S/z/a.bms", "S/a/z.bms",
                             "S/Song2/e.bms", "S/Song2/f.bms"}) {
        m_tree.File(name);
    }
    // The folders and charts of a folder in one order, each folder scanned
    // whole where it stands.
    const Entries expected = {
        S("a/z.bms"),
        S("c.bms"),
        S("JukeA/Song1/a.bms"),
        S("JukeA/Song1/Deep/d.bms"),
        S("k/q.bms"),
        S("k/r/s.bms"),
        S("m.bms"),
        S("Song2/b.bms"),
        S("Song2/e.bms"),
        S("Song2/f.bms"),
        S("z/a.bms"),
    };
    EXPECT_EQ(Found(S(), ScanMode::kAllSubfolders), expected);
    EXPECT_EQ(Found(S(), ScanMode::kAllSubfolders, true), expected);
}

TEST_F(ExampleTree, FirstLevelFolderWithChartsAndSongFoldersGivesBothJukes) {
    m_tree.File("S/JukeA/top.bms");
    // Found in the order JukeA/Song1/a, JukeA/top, Song2/b; gathered, the two
    // "TOP DIRECTORY" entries turn round.
    EXPECT_EQ(Found(S(), ScanMode::kJukeSearchFolder, true),
              (Entries{kTop + S("Song2/b.bms"), kTop + S("JukeA/top.bms"),
                       std::string("JukeA|") + S("JukeA/Song1/a.bms")}));
}

TEST_F(ExampleTree, RelativeAndUntidyFolderTextsGiveTheSameFullPaths) {
    const Entries juke = Found(S(), ScanMode::kJukeSearchFolder);
    const Entries all = Found(S(), ScanMode::kAllSubfolders);
    ASSERT_EQ(all.size(), 4u);
    const testing::WorkingFolder in_root(m_tree.root());
    for (const std::string& folder :
         {std::string("S"), std::string("S/"), std::string("./S//"), std::string("S/JukeA/.."),
          std::string("S/JukeA/Song1/../../."), S() + "/", S() + "//JukeA/../"}) {
        EXPECT_EQ(Found(folder, ScanMode::kJukeSearchFolder), juke) << folder;
        EXPECT_EQ(Found(folder, ScanMode::kAllSubfolders), all) << folder;
    }
}

TEST(ChartFinder, NamesAreOrderedByTheirTextsWithAsciiLettersAsUpperCase) {
#ifdef _WIN32
    GTEST_SKIP() << "raw Shift_JIS names: Linux only";
#endif
    // ケ is 83 50 and ツ 83 63: the second bytes would fold to "P" and "C"
    // if they were taken as letters.
    const Entries names = {
        "a.bms",        "B.bms", "b.bms", "ba.bms", "C.bms", "Z.bms", "z1.bms", "_x.bms",
        "\x83\x50.bms",  // ケ
        "\x83\x63.bms",  // ツ
        "\x8B\xC8.bms",  // 曲
        "\xB1.bms",      // ｱ, half-width
    };
    TempTree tree;
    // Made in reverse, so no file system hands them back in order by chance.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        tree.File("S/" + *name);
    }
    Entries expected;
    for (const std::string& name : names) {
        expected.push_back(tree.Path("S/") + name);
    }
    EXPECT_EQ(Found(tree.Path("S"), ScanMode::kAllSubfolders), expected);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_TRUE(NameOrder(names[i], names[i + 1])) << names[i];
        EXPECT_FALSE(NameOrder(names[i + 1], names[i])) << names[i];
    }
    EXPECT_FALSE(NameOrder("a", "a"));
}

// ソ (83 5C) ends in the byte of "\\": a folder so named still gets its
// separator before the names inside it, charts and folders alike.
TEST(ChartFinder, AFolderWhoseTextEndsInA5CSecondByteIsSeparatedFromItsNames) {
    TempTree tree;
    tree.File("S/J/\xE3\x82\xBD/a.bms");    // S/J/ソ/a.bms
    tree.File("S/J/\xE3\x82\xBD/s/b.bms");  // S/J/ソ/s/b.bms
    const std::string s = tree.Path("S");
    const std::string separator(1, fs::kSeparator);
    const std::string expected = tree.Path("S/J") + separator + "\x83\x5C" + separator + "a.bms";
    const std::string below =
        tree.Path("S/J") + separator + "\x83\x5C" + separator + "s" + separator + "b.bms";
    EXPECT_EQ(Found(s, ScanMode::kAllSubfolders), (Entries{expected, below}));
    EXPECT_EQ(Found(s, ScanMode::kJukeSearchFolder), (Entries{"J|" + expected}));
}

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
    EXPECT_EQ(Found(s, ScanMode::kAllSubfolders),
              (Entries{JoinPath(s, "J/bm98wav2/song.bms"), JoinPath(s, "J/Song/song.bms"),
                       JoinPath(s, "J/top.bms"), JoinPath(s, "RECYCLEDX/top.bms"),
                       JoinPath(s, "x.bms")}));
    EXPECT_EQ(Found(s, ScanMode::kJukeSearchFolder),
              (Entries{std::string("J|") + JoinPath(s, "J/bm98wav2/song.bms"),
                       std::string("J|") + JoinPath(s, "J/Song/song.bms"),
                       kTop + JoinPath(s, "J/top.bms"), kTop + JoinPath(s, "RECYCLEDX/top.bms")}));
    // Only folders below the search folder are passed over, not the search
    // folder itself.
#ifdef _WIN32
    // Names differing in case only are one folder there.
    EXPECT_EQ(Found(tree.Path("S/RECYCLED"), ScanMode::kAllSubfolders),
              (Entries{tree.Path("S/RECYCLED/Song/x.bms"), tree.Path("S/RECYCLED/x.bms")}));
#else
    EXPECT_EQ(Found(tree.Path("S/RECYCLED"), ScanMode::kAllSubfolders),
              (Entries{tree.Path("S/RECYCLED/x.bms")}));
#endif
}

TEST(ChartFinder, ChartsAreTheFilesWhoseTextEndsInAChartExtension) {
#ifdef _WIN32
    GTEST_SKIP() << "raw Shift_JIS names: Linux only";
#endif
    struct Case {
        std::string name;
        bool bms;  // a chart by default
        bool any;  // a chart with every format
    } const cases[] = {
        {"X.BMS", true, true},
        {"x.Bms", true, true},
        {"bms", true, true},
        {"BmS", true, true},
        {".bms", true, true},
        {"a.b.bms", true, true},
        {"\xE6\x9B\xB2.bms", true, true},  // 曲.bms in UTF-8
        {"\x83\x5C.bms", true, true},      // ソ.bms, raw Shift_JIS
        {"x.bms.txt", false, false},
        {"x.bmsx", false, false},
        {"x.bme", false, true},
        {"X.BME", false, true},
        {"x.Bml", false, true},
        {"x.pms", false, true},
        {"pms", false, true},
        {"x.bmx", false, false},
        {"x.pme", false, false},
        {"xbms", false, false},
        {"x.bm", false, false},
        {"x.", false, false},
        {"x.\xEF\xBD\x82\xEF\xBD\x8D\xEF\xBD\x93", false, false},  // x.ｂｍｓ
        // A lone Shift_JIS lead byte forms no character with the "." after
        // it: it is a stray byte ("&#65533;.bms"), and the chart is found.
        {"\x83.bms", true, true},
        // 사랑.bms in CP949: its last byte (FB) would take the "." as
        // Shift_JIS; read as Korean, it is "&#49324;&#46993;.bms".
        {"\xBB\xE7\xB6\xFB.bms", true, true},
        {"\xBB\xE7\xB6\xFB.pms", false, true},
        {"\x83\x83.bms", true, true},
    };
    TempTree tree;
    Entries bms;
    Entries any;
    for (const Case& c : cases) {
        tree.File("S/" + c.name);
        const std::string text = tree.Path("S/") + fs::NameToText(ToNative(c.name));
        if (c.bms) {
            bms.push_back(text);
        }
        if (c.any) {
            any.push_back(text);
        }
    }
    tree.Folder("S/folder.bms");  // a folder is never a chart
    EXPECT_EQ(Sorted(Found(tree.Path("S"), ScanMode::kAllSubfolders)), Sorted(bms));
    EXPECT_EQ(Sorted(Found(tree.Path("S"), ScanMode::kAllSubfolders, false, AllChartExtensions())),
              Sorted(any));
}

TEST(ChartFinder, GatheringPutsTopDirectoryEntriesFirstInReverse) {
    // Each scan of one song or first-level folder appends one entry, so the
    // found order is A1, T1, B1, T2, A2.
    TempTree tree;
    for (const char* name :
         {"S/A/s1/a1.bms", "S/T1/t1.bms", "S/B/s1/b1.bms", "S/T2/t2.bms", "S/A/s2/a2.bms"}) {
        tree.File(name);
    }
    std::vector<ChartEntry> finder;
    for (const auto& [folder, mode] : {std::pair{"S/A/s1", ScanMode::kJukeSongFolder},
                                       {"S/T1", ScanMode::kJukeFirstLevel},
                                       {"S/B/s1", ScanMode::kJukeSongFolder},
                                       {"S/T2", ScanMode::kJukeFirstLevel},
                                       {"S/A/s2", ScanMode::kJukeSongFolder}}) {
        std::vector<ChartEntry> found = Scan(tree.Path(folder), mode);
        finder.insert(finder.end(), found.begin(), found.end());
    }
    const std::string a1 = "A|" + tree.Path("S/A/s1/a1.bms");
    const std::string t1 = kTop + tree.Path("S/T1/t1.bms");
    const std::string b1 = "B|" + tree.Path("S/B/s1/b1.bms");
    const std::string t2 = kTop + tree.Path("S/T2/t2.bms");
    const std::string a2 = "A|" + tree.Path("S/A/s2/a2.bms");
    ASSERT_EQ(EntriesOf(finder), (Entries{a1, t1, b1, t2, a2}));

    GatherTopDirectory(finder);
    EXPECT_EQ(EntriesOf(finder), (Entries{t2, t1, a1, b1, a2}));
    // The native paths move with their entries.
    EXPECT_EQ(NativeOf(finder, 0), ToNative(tree.Path("S/T2/t2.bms")));
    EXPECT_EQ(NativeOf(finder, 4), ToNative(tree.Path("S/A/s2/a2.bms")));
    GatherTopDirectory(finder);  // again: the two groups each reverse in place
    EXPECT_EQ(EntriesOf(finder), (Entries{t1, t2, a1, b1, a2}));
}

TEST(ChartFinder, AJukeNamedTopDirectorySomethingIsGatheredToo) {
    TempTree tree;
    tree.File("S/TOP DIRECTORYX/Song/x.bms");
    tree.File("S/J/Song/j.bms");
    tree.File("S/J/t.bms");
    const std::string s = tree.Path("S");
    const std::string x = "TOP DIRECTORYX|" + JoinPath(s, "TOP DIRECTORYX/Song/x.bms");
    EXPECT_EQ(Found(s, ScanMode::kJukeSearchFolder, true),
              (Entries{x, kTop + JoinPath(s, "J/t.bms"), "J|" + JoinPath(s, "J/Song/j.bms")}));
}

TEST(ChartFinder, AJukeNamedInShiftJisOrUtf8HasItsShiftJisName) {
    for (const std::string& native : {kSoftSjis, kSoftUtf8}) {
#ifdef _WIN32
        if (native == kSoftSjis) {
            continue;  // raw Shift_JIS names: Linux only
        }
#endif
        TempTree tree;
        tree.File(std::string("S/") + native + "/Song/a.bms", "chart");
        tree.File(std::string("S/") + native + "/b.bms", "top");
        const std::string folder = tree.Path("S/") + kSoftSjis;  // as text
        std::vector<ChartEntry> finder = Scan(tree.Path("S"), ScanMode::kJukeSearchFolder);
        GatherTopDirectory(finder);
        ASSERT_EQ(EntriesOf(finder),
                  (Entries{kTop + JoinPath(folder, "b.bms"),
                           kSoftSjis + std::string("|") + JoinPath(folder, "Song/a.bms")}))
            << native;
        EXPECT_EQ(finder.at(1).juke, kSoftSjis);
        EXPECT_EQ(NativeOf(finder, 1),
                  ToNative(tree.Path(std::string("S/") + native + "/Song/a.bms")));
        EXPECT_EQ(ReadChart(NativeOf(finder, 1)), "chart");
        EXPECT_EQ(ReadChart(NativeOf(finder, 0)), "top");
    }
}

TEST(ChartFinder, NamesCp932LacksBecomeReferences) {
    // "가〜" (U+AC00, U+301C) holds song folder "각" (U+AC01, whose UTF-8 ends
    // in 0x81, a Shift_JIS lead byte) with the chart "각.bms".
    TempTree tree;
    const std::string juke = "\xEA\xB0\x80\xE3\x80\x9C";
    const std::string song = "\xEA\xB0\x81";
    const std::string native = tree.File("S/" + juke + "/" + song + "/" + song + ".bms", "hangul");
    const std::string juke_text = "&#44032;&#12316;";
    const std::string song_text = "&#44033;";
    const std::string path =
        tree.Path("S/" + juke_text + "/" + song_text + "/" + song_text + ".bms");

    const std::vector<ChartEntry> finder = Scan(tree.Path("S"), ScanMode::kJukeSearchFolder);
    ASSERT_EQ(EntriesOf(finder), (Entries{juke_text + "|" + path}));
    EXPECT_EQ(finder.at(0).juke, juke_text);
    EXPECT_EQ(finder.at(0).path, path);
    EXPECT_EQ(NativeOf(finder, 0), ToNative(native));
    EXPECT_EQ(Found(tree.Path("S"), ScanMode::kAllSubfolders), (Entries{path}));
}

// Two names on disk can give one text, and a text can map back to a name
// other than the one it came from: each entry keeps the native path it was
// found at, so each opens as the file that was found.
#ifndef _WIN32  // raw Shift_JIS names
TEST(ChartFinder, EveryEntryKeepsThePathItWasFoundAt) {
    const char* const names[] = {
        "\xE3\x81\x82.bms",          // あ.bms in UTF-8
        "\x82\xA0.bms",              // あ.bms, raw Shift_JIS: the same text
        "\xC3\xA9&#9829;.bms",       // é&#9829;.bms: its text maps back to é♥.bms
        "\xC3\xA9\xE2\x99\xA5.bms",  // é♥.bms
        "Pack\x81/x.bms",            // a folder ending in a lone lead byte
    };
    for (const auto mode : {ScanMode::kAllSubfolders, ScanMode::kJukeSearchFolder}) {
        TempTree tree;
        Entries written;
        for (const char* folder : {"S/Juke/Song/", "S/Pack\x81/Song/"}) {
            for (const char* name : names) {
                const std::string native = tree.Path(folder) + name;
                tree.File(folder + std::string(name), native);
                written.push_back(native);
            }
        }
        const std::vector<ChartEntry> finder = Scan(tree.Path("S"), mode);
        Entries read;
        for (std::size_t i = 0; i < finder.size(); ++i) {
            read.push_back(ReadChart(NativeOf(finder, i)));
            EXPECT_EQ(read.back(), NativeOf(finder, i));
            EXPECT_EQ(finder.at(i).path, fs::PathToText(read.back()));
            // Taken beside the folder's descriptor: the identity of the very file.
            EXPECT_EQ(finder.at(i).identity, fs::IdentityOf(NativeOf(finder, i)));
        }
        if (mode == ScanMode::kJukeSearchFolder) {
            // Song folders hold no deeper charts in this layout.
            written.erase(std::remove_if(written.begin(), written.end(),
                                         [](const std::string& path) {
                                             return path.find("\x81/x.bms") != std::string::npos;
                                         }),
                          written.end());
        }
        EXPECT_EQ(Sorted(read), Sorted(written)) << "each file once";
    }
}

// FIFOs, Linux only too.
TEST(ChartFinder, OnlyRegularFilesAfterLinksAreCharts) {
    TempTree tree;
    tree.File("S/J/real.bms");
    tree.Link("S/J/linked.bms", "real.bms");
    tree.Fifo("S/J/x.bms");
    tree.Link("S/J/broken.bms", "nowhere.bms");
    tree.Fifo("S/J/Song");  // neither a folder nor a chart
    const std::string j = tree.Path("S/J");
    EXPECT_EQ(Found(tree.Path("S"), ScanMode::kAllSubfolders),
              (Entries{JoinPath(j, "linked.bms"), JoinPath(j, "real.bms")}));
    EXPECT_EQ(Found(tree.Path("S"), ScanMode::kJukeSearchFolder),
              (Entries{kTop + JoinPath(j, "linked.bms"), kTop + JoinPath(j, "real.bms")}));
}

#endif

TEST(ChartFinder, AMissingSearchFolderIsAnErrorAnEmptyOneFindsNothing) {
    TempTree tree;
    tree.Folder("empty");
    tree.File("file.bms");
    tree.Folder("deep/J/Song/Deep");
    tree.File("deep/top.bms");
    for (const std::string& folder : {tree.Path("empty"), std::string()}) {
        for (const auto mode : {ScanMode::kJukeSearchFolder, ScanMode::kAllSubfolders}) {
            EXPECT_TRUE(Found(folder, mode).empty()) << folder;
        }
    }
    EXPECT_TRUE(Found(tree.Path("deep"), ScanMode::kJukeSearchFolder).empty());

    const struct {
        std::string folder;
        FileError::Cause cause;
    } errors[] = {
        {tree.Path("missing"), FileError::Cause::kFileNotFound},
        {tree.Path("missing/x"), FileError::Cause::kFileNotFound},
        {tree.Path("file.bms"), FileError::Cause::kBadPath},
    };
    const testing::WorkingFolder in_root(tree.root());
    for (const auto& c : errors) {
        for (const std::string& typed : {c.folder, c.folder.substr(tree.root().size() + 1)}) {
            try {
                Scan(typed, ScanMode::kAllSubfolders);
                ADD_FAILURE() << typed << " scanned";
            } catch (const FileError& error) {
                EXPECT_EQ(error.cause(), c.cause) << typed;
                EXPECT_EQ(error.path(), typed) << "the folder as it was typed";
            }
        }
    }
}

TEST(ChartFinder, LinkLoopsEndAndEachFolderIsEnteredOnce) {
    TempTree tree;
    tree.File("S/a/x.bms");
    tree.Link("S/a/up", "..");
    tree.Link("S/a/self", ".");
    tree.Link("S/a/root", tree.Path("S"));
    tree.Link("S/b/side", "../a");  // a folder inside: scanned as S/a
    const std::string s = tree.Path("S");

    std::vector<SkippedFolder> skipped;
    ScanObserver observer;
    observer.skipped = [&](const SkippedFolder& folder) { skipped.push_back(folder); };
    const std::vector<ChartEntry> finder = Scan(s, ScanMode::kAllSubfolders, observer);
    EXPECT_EQ(EntriesOf(finder), (Entries{JoinPath(s, "a/x.bms")}));
    std::vector<std::pair<SkippedFolder::Reason, std::string>> reported;
    reported.reserve(skipped.size());
    for (const SkippedFolder& folder : skipped) {
        reported.emplace_back(folder.reason, folder.path);
    }
    using Reason = SkippedFolder::Reason;
    EXPECT_EQ(reported, (std::vector<std::pair<Reason, std::string>>{
                            {Reason::kLinkLoop, JoinPath(s, "a/root")},
                            {Reason::kLinkLoop, JoinPath(s, "a/self")},
                            {Reason::kLinkLoop, JoinPath(s, "a/up")},
                            {Reason::kLinkWithin, JoinPath(s, "b/side")},
                        }));
}

// Folders that all link to one another multiplied the walk (8 of them gave
// 109,600 entries for 8 charts), then listed every chart under the first
// folder's links; a pack linked into two jukes was listed under the first in
// name order. Each is listed where it really is now, whichever is the link.
TEST(ChartFinder, LinksBetweenFoldersCannotMultiplyTheWalk) {
    TempTree tree;
    constexpr int kFolders = 8;
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = "G/f" + std::to_string(i);
        tree.File(folder + "/c" + std::to_string(i) + ".bms");
        for (int j = 0; j < kFolders; ++j) {
            if (j != i) {
                tree.Link(folder + "/l" + std::to_string(j), tree.Path("G/f" + std::to_string(j)));
            }
        }
    }
    const Entries graph = Found(tree.Path("G"), ScanMode::kAllSubfolders);
    ASSERT_EQ(graph.size(), static_cast<std::size_t>(kFolders));
    for (int i = 0; i < kFolders; ++i) {
        EXPECT_EQ(graph[static_cast<std::size_t>(i)],
                  tree.Path("G/f" + std::to_string(i) + "/c" + std::to_string(i) + ".bms"));
    }

    tree.File("J/B/Pack/p.bms");
    tree.Link("J/A/Pack", "../B/Pack");
    tree.File("K/A/Pack/p.bms");
    tree.Link("K/B/Pack", "../A/Pack");
    for (const char* top : {"J", "K"}) {
        SCOPED_TRACE(top);
        const std::string folder = tree.Path(top);
        const std::string juke = top == std::string("J") ? "B" : "A";
        EXPECT_EQ(Found(folder, ScanMode::kJukeSearchFolder),
                  (Entries{juke + "|" + JoinPath(folder, juke + "/Pack/p.bms")}));
    }
}

// A link from one juke to another hid the other (its charts too deep below
// the link, and the juke itself already entered); a link to a folder outside
// the search folder is still followed, once.
TEST(ChartFinder, AJukeLinkedFromAnotherIsListedAsItself) {
    TempTree tree;
    tree.File("C/JukeA/Song/a.bms");
    tree.File("C/JukeB/Song/b.bms");
    tree.Link("C/JukeA/Fav", "../JukeB");
    tree.File("Outside/Song/o.bms");
    tree.Link("C/JukeC", tree.Path("Outside"));
    tree.Link("C/JukeD", tree.Path("Outside"));
    const std::string c = tree.Path("C");
    std::vector<SkippedFolder> skipped;
    ScanObserver observer;
    observer.skipped = [&](const SkippedFolder& folder) { skipped.push_back(folder); };
    EXPECT_EQ(EntriesOf(Scan(c, ScanMode::kJukeSearchFolder, observer)),
              (Entries{"JukeA|" + JoinPath(c, "JukeA/Song/a.bms"),
                       "JukeB|" + JoinPath(c, "JukeB/Song/b.bms"),
                       "JukeC|" + JoinPath(c, "JukeC/Song/o.bms")}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].reason, SkippedFolder::Reason::kLinkWithin);
    EXPECT_EQ(skipped[0].path, JoinPath(c, "JukeA/Fav"));
    EXPECT_EQ(skipped[1].reason, SkippedFolder::Reason::kAlreadyScanned);
    EXPECT_EQ(skipped[1].path, JoinPath(c, "JukeD"));
}

#ifndef _WIN32
// Linux only: the system's file systems are Linux's. A link to "/" in a
// collection walked /proc and /sys without end.
TEST(ChartFinder, VirtualFileSystemsAreNeverEntered) {
    TempTree tree;
    tree.File("S/a.bms");
    tree.Link("S/proc", "/proc");
    tree.Link("S/sys", "/sys");
    tree.Link("S/dev", "/dev");
    tree.Link("S/self", "/proc/self");
    std::vector<std::string> virtual_folders;
    ScanObserver observer;
    observer.skipped = [&](const SkippedFolder& folder) {
        EXPECT_EQ(folder.reason, SkippedFolder::Reason::kVirtualFileSystem) << folder.path;
        virtual_folders.push_back(folder.path);
    };
    const FoundCharts found =
        FindCharts(SearchFolder(tree.Path("S")), FindOptions{ScanMode::kAllSubfolders}, observer);
    EXPECT_FALSE(found.stopped);
    EXPECT_EQ(EntriesOf(found.entries), (Entries{tree.Path("S/a.bms")}));
    EXPECT_EQ(virtual_folders, (Entries{tree.Path("S/dev"), tree.Path("S/proc"),
                                        tree.Path("S/self"), tree.Path("S/sys")}));
}
#endif

TEST(ChartFinder, ProgressAfterEachFolderCanStopTheScan) {
    TempTree tree;
    for (const char* name : {"S/a/1.bms", "S/a/2.bms", "S/b/3.bms", "S/c/4.bms"}) {
        tree.File(name);
    }
    std::vector<std::int32_t> counts;
    ScanObserver observer;
    observer.progress = [&](std::int32_t found) {
        counts.push_back(found);
        return found < 3;
    };
    const FoundCharts found =
        FindCharts(SearchFolder(tree.Path("S")), FindOptions{ScanMode::kAllSubfolders}, observer);
    EXPECT_TRUE(found.stopped);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(found.entries.size(), 3u);
}

#ifndef _WIN32  // a long path on Windows is a case of file_system_win32_test.cpp
using testing::DeepChain;

TEST(ChartFinder, PathsLongerThanPathMaxAreScannedAndOpened) {
    TempTree tree;
    const std::string s = tree.Folder("S");
    DeepChain chain(s, PATH_MAX / 200 + 2, std::string(200, 'd'));
    // A raw Shift_JIS chart name, found and opened as it is on disk.
    const std::string chart = kSoftSjis + ".bms";
    chain.File(chart, "deep");
    const std::string path = chain.Path(chain.depth()) + "/" + chart;
    ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));

    EXPECT_EQ(Found(s, ScanMode::kAllSubfolders), (Entries{path}));
    fs::InputFile file(path, path);
    // The search folder itself beyond PATH_MAX.
    EXPECT_EQ(Found(chain.Path(chain.depth() - 1), ScanMode::kAllSubfolders), (Entries{path}));
    EXPECT_EQ(Found(chain.Path(chain.depth()), ScanMode::kJukeFirstLevel), (Entries{kTop + path}));
}

// However few descriptors are left, the scan finds every chart, or fails;
// it never loses some without a word (a 3,000-level tree under about 37
// descriptors gave none of its charts).
TEST(ChartFinder, ADeepTreeIsScannedWholeWithFewDescriptors) {
    TempTree tree;
    const std::string s = tree.Folder("S");
    DeepChain chain(s, 3000, "d");
    chain.File("bottom.bms", "bottom");
    for (const std::size_t level : {1u, 10u, 100u, 1000u, 2999u}) {
        chain.FileAt(level, "c.bms", "level");
    }
    const int in_use = ::open("/dev/null", O_RDONLY);  // the lowest free descriptor
    ::close(in_use);
    for (const rlim_t spare : {2u, 3u, 8u, 37u, 64u}) {
        SCOPED_TRACE(spare);
        std::vector<ChartEntry> finder;
        {
            const testing::ResourceLimit few_descriptors(RLIMIT_NOFILE,
                                                         static_cast<rlim_t>(in_use) + spare);
            finder = Scan(s, ScanMode::kAllSubfolders);
        }
        ASSERT_EQ(finder.size(), 6u);
        EXPECT_EQ(finder.at(5).path, chain.Path(chain.depth()) + "/bottom.bms");
        EXPECT_EQ(ReadChart(NativeOf(finder, 5)), "bottom");
        EXPECT_EQ(finder.at(0).path, chain.Path(1) + "/c.bms");
    }
    // Beyond PATH_MAX a folder is reached by walking to it, one descriptor
    // holding the way: with a single one the scan cannot go on, and says so.
    // (The undefined-behaviour sanitizer checks a type through a pipe of its
    // own, and takes the object for a broken one when it cannot make it.)
#if !defined(__SANITIZE_ADDRESS__)
    try {
        const testing::ResourceLimit one_descriptor(RLIMIT_NOFILE, static_cast<rlim_t>(in_use) + 1);
        const std::vector<ChartEntry> finder = Scan(s, ScanMode::kAllSubfolders);
        ADD_FAILURE() << "scanned with " << finder.size() << " charts";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kTooManyOpenFiles);
    }
#endif
}

// 20,000 levels overflowed the stack of one call per level, and memory grew
// with the square of the depth (30,000 levels: 910 MB). In a child, under
// an address-space limit, so that neither can pass unseen.
TEST(ChartFinder, ThirtyThousandLevelsGiveTheirChartsInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // Deep enough to need the walk's own stack under the sanitizers' larger
    // frames, and made within the test's time on a busy disk.
    constexpr std::size_t kDepth = 10000;
#else
    constexpr std::size_t kDepth = 30000;
#endif
    TempTree tree;
    const std::string s = tree.Folder("S");
    DeepChain chain(s, kDepth, "d");
    chain.File("bottom.bms", "bottom");
    chain.FileAt(kDepth / 2, "middle.bms", "middle");
    const int status = testing::RunInChild([&] {
#if !defined(__SANITIZE_ADDRESS__)
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t{256} << 20;
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        const std::vector<ChartEntry> finder = Scan(s, ScanMode::kAllSubfolders);
        // "d" comes before "middle.bms": the bottom is found first.
        return finder.size() == 2 && ReadChart(NativeOf(finder, 0)) == "bottom" &&
                       finder.at(1).path == chain.Path(kDepth / 2) + "/middle.bms"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

// A search folder that exists but cannot be searched is an error with its
// cause, never "0 charts" (which replaced a good page with an empty one).
// Only folders below it are passed over.
TEST(ChartFinder, TheSearchFolderItselfMustBeReadable) {
    TempTree tree;
    tree.Link("loop", "loop");
    const std::string too_long = tree.Path(std::string(256, 'n'));
    const std::string locked = tree.File("locked/J/Song/a.bms");
    ::chmod(tree.root().c_str(), 0755);
    ::chmod(tree.Path("locked").c_str(), 0700);
    tree.File("open/J/Song/a.bms");
    tree.Folder("open/K");
    ::chmod(tree.Path("open").c_str(), 0755);
    ::chmod(tree.Path("open/J").c_str(), 0755);
    ::chmod(tree.Path("open/K").c_str(), 0700);
    const struct Case {
        std::string folder;
        bool as_nobody;                         // permission bits do not stop root
        std::optional<FileError::Cause> cause;  // nothing: searched
        int charts;
    } cases[] = {
        {tree.Path("loop"), false, FileError::Cause::kBadPath, 0},
        {too_long, false, FileError::Cause::kBadPath, 0},
        {tree.Path("locked"), true, FileError::Cause::kAccessDenied, 0},
        // K below it refuses: passed over, the rest found.
        {tree.Path("open"), true, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.substr(0, 80));
        const int status = testing::RunInChild([&] {
            if (c.as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                return 100;
            }
            std::vector<ChartEntry> finder;
            try {
                finder = Scan(c.folder, ScanMode::kJukeSearchFolder);
            } catch (const FileError& error) {
                return error.path() == c.folder ? 1 + static_cast<int>(error.cause()) : 101;
            }
            return static_cast<int>(finder.size()) == c.charts ? 0 : 102;
        });
        EXPECT_EQ(status, c.cause ? 1 + static_cast<int>(*c.cause) : 0);
    }
}

// The property of the walk, on random trees with random links between
// folders (loops, links to ancestors, to siblings, to a folder outside the
// tree): every chart file that can be reached is listed exactly once, told
// by its device and inode, and the scan ends.
TEST(ChartFinder, RandomTreesWithFolderLinksListEveryReachableChartOnce) {
    std::mt19937 random(20240611);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    using Identity = std::pair<dev_t, ino_t>;
    const auto identity = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return Identity{info.st_dev, info.st_ino};
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        TempTree tree;
        // Folders: S, each new one below a random earlier one; "O" outside.
        std::vector<std::string> folders = {"S"};
        for (std::size_t n = 1 + below(10); folders.size() < n;) {
            folders.push_back(folders[below(folders.size())] + "/f" +
                              std::to_string(folders.size()));
        }
        folders.emplace_back("O");
        folders.emplace_back("O/o");
        for (const std::string& folder : folders) {
            tree.Folder(folder);
            for (std::size_t chart = below(3); chart > 0; --chart) {
                tree.File(folder + "/c" + std::to_string(chart) + ".bms");
            }
        }
        // Links anywhere, to any folder; relative or absolute.
        for (std::size_t links = below(8); links > 0; --links) {
            const std::string& from = folders[below(folders.size())];
            const std::string& to = folders[below(folders.size())];
            const std::string link = from + "/l" + std::to_string(links);
            if (below(2) == 0) {
                tree.Link(link, tree.Path(to));
            } else {
                std::string up;
                for (const char c : from) {
                    up += c == '/' ? "../" : "";
                }
                up += to;
                tree.Link(link, "../" + up);
            }
        }
        // What can be reached, found independently: every folder a breadth-
        // first walk can get to, links followed, each identity once.
        std::set<Identity> seen_folders;
        std::set<Identity> reachable;
        std::vector<std::string> queue = {tree.Path("S")};
        while (!queue.empty()) {
            const std::string folder = queue.back();
            queue.pop_back();
            if (!seen_folders.insert(identity(folder)).second) {
                continue;
            }
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.is_directory()) {
                    queue.push_back(entry.path().string());
                } else if (entry.path().extension() == ".bms") {
                    reachable.insert(identity(entry.path().string()));
                }
            }
        }
        const FoundCharts found =
            FindCharts(SearchFolder(tree.Path("S")), FindOptions{ScanMode::kAllSubfolders});
        ASSERT_FALSE(found.stopped);
        const std::vector<ChartEntry>& finder = found.entries;
        std::set<Identity> listed;
        for (std::size_t i = 0; i < finder.size(); ++i) {
            EXPECT_TRUE(listed.insert(identity(NativeOf(finder, i))).second)
                << "listed twice: " << finder.at(i).path;
        }
        EXPECT_EQ(listed, reachable);
    }
}
#endif

}  // namespace
}  // namespace korvel
