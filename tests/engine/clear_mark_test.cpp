// Clear marks: a chart is cleared when a line of clear.dat begins with its
// path relative to the search folder, letter case ignored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chart_record.h"
#include "file_system.h"
#include "temp_tree.h"
#include "working_folder.h"

namespace korvel {
namespace {

// The marks are compared as two-byte CP932 text, the encoding the records hold, while the chart
// names below are UTF-8.
const Text kCleared = "\x81\x9B";     // ○
const Text kNotCleared = "\x81\x7E";  // ×

// How the search folder box text names the tree's root.
enum class FolderForm {
    kAbsolute,           // /tmp/korvel-test-XXXXXX
    kTrailingSeparator,  // /tmp/korvel-test-XXXXXX/
    kRelative,           // korvel-test-XXXXXX, from its parent folder
    kUnnormalized,       // /tmp//korvel-test-XXXXXX/./Jk/..
    kOtherOfSameLength,  // another folder's name as long as the root's
};

// Both sides of one match: a chart on disk and the list that may name it. The two are in different
// encodings, so a name outside ASCII has different bytes in each.
struct ClearCase {
    const char* name;
    // UTF-8 with "/" between folders; ToNative turns it into the platform's form before the chart
    // is read.
    std::string chart;      // native path below the root
    // CP932 where a name is not ASCII: full-width Ａ is 82 60 here, while the chart's ａ is EF BD
    // 81.
    std::string clear_dat;  // the file's bytes
    FolderForm folder;
    // The mark expected after MarkClear.
    Text mark;
};

// Splits the root at its last separator, "/tmp" and "korvel-test-XXXXXX", and puts the parts
// together again in the form asked for. The relative form names the root only while the working
// folder is its parent.
Text FolderText(const testing::TempTree& tree, FolderForm form) {
    const std::string& root = tree.root();
    std::string name = root.substr(root.rfind(testing::kSeparator) + 1);
    const std::string parent = root.substr(0, root.rfind(testing::kSeparator));
    switch (form) {
        case FolderForm::kAbsolute:
            return root;
        case FolderForm::kTrailingSeparator:
            return root + "/";
        case FolderForm::kRelative:
            return name;
        case FolderForm::kUnnormalized:
            return parent + "//" + name + "/./Jk/..";
        case FolderForm::kOtherOfSameLength:
            // Same byte count as the root: "/tmp/" and 18 letters make 23 either way, so cutting
            // that many bytes off the chart's path still leaves Jk/Song/a.bms.
            return parent + "/" + std::string(name.size(), 'z');
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return root;
}

TEST(ClearMarkTest, MarksChartsByTheirRelativePath) {
    // A match needs the line to begin with the whole path, with no word end after it: among the
    // many lines, A.BMSX marks a.bms, while A.BM is too short to.
    const ClearCase cases[] = {
        {"same text", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n", FolderForm::kAbsolute, kCleared},
        {"letter case ignored", "Jk/Song/a.bms", "x\r\njk/song/A.BMS\r\n", FolderForm::kAbsolute,
         kCleared},
        {"more text after the path", "Jk/Song/a.bms", "JK/SONG/A.BMS 1 2 3\r\n",
         FolderForm::kAbsolute, kCleared},
        {"a shorter line does not match", "Jk/Song/a.bms", "JK/SONG/A.BM\r\nJK/SONG\r\n",
         FolderForm::kAbsolute, kNotCleared},
        {"a longer name does not match the shorter chart", "Jk/Song/a.bms",
         "Jk/Song/a.bm\r\nJk/Song/ab.bms\r\nJk/Song/b.bms\r\n", FolderForm::kAbsolute, kNotCleared},
        {"the matching line among many around it", "Jk/Song/a.bms",
         "JK/SONG/A\r\nJK/SONG/A.BM\r\nJK/SONG/A.BMSX\r\nJK/SONG/B.BMS\r\n\r\nA\r\n",
         FolderForm::kAbsolute, kCleared},
        {"full-width letters matched across case", "Jk/\xEF\xBD\x81.bms",  // Jk/ａ.bms
         "JK/\x82\x60.BMS\r\n",                                            // JK/Ａ.BMS
         FolderForm::kAbsolute, kCleared},
        {"list written on Windows", "Jk/Song/a.bms", "Jk\\Song\\a.bms\r\n", FolderForm::kAbsolute,
         kCleared},
        {"Windows list with 0x5C second bytes", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/s/a.bms",
         "\x83\x5C\x83\x74\x83\x67\\S\\A.BMS\r\n",  // ソフト\S\A.BMS
         FolderForm::kAbsolute, kCleared},
        {"a name holding a literal backslash", "Jk/a\\b.bms", "Jk/a\\b.bms\r\n",
         FolderForm::kAbsolute, kCleared},
        {"folder text with a trailing separator", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n",
         FolderForm::kTrailingSeparator, kCleared},
        {"relative folder text", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n", FolderForm::kRelative,
         kCleared},
        {"folder text with . and .. and doubled separators", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n",
         FolderForm::kUnnormalized, kCleared},
        {"another folder of the same length cuts as many bytes", "Jk/Song/a.bms",
         "Jk/Song/a.bms\r\n", FolderForm::kOtherOfSameLength, kCleared},
        {"empty clear.dat", "Jk/Song/a.bms", "", FolderForm::kAbsolute, kNotCleared},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so no chart or list of an earlier case is left in it.
        testing::TempTree tree;
        tree.File(c.chart, "#TITLE t\r\n");
        const std::string clear_dat = tree.File("clear.dat", c.clear_dat);
        const std::string parent = tree.root().substr(0, tree.root().rfind(testing::kSeparator));
        testing::WorkingFolder in_parent(parent);  // so the root can be named relatively

        CChartRecord record;
        record.LoadClearList(clear_dat);
        // MarkClear is given the folder alone, so the chart's path has to come from this call
        // first.
        record.ReadChart(fs::PathToText(testing::ToNative(tree.Path(c.chart))));
        record.MarkClear(FolderText(tree, c.folder));
        EXPECT_EQ(record.GetValue(CChartRecord::kClear), c.mark);
    }
}

// One record serves a whole run: the mark is set anew for every chart, and a
// different folder text is taken into account.
TEST(ClearMarkTest, MarksEachChartOfARun) {
    testing::TempTree tree;
    // The second line names a.bms relative to the root folder ("/", "C:\\").
    const std::string root_folder =
        tree.root().substr(0, tree.root().find(testing::kSeparator) + 1);
    // With the root at /tmp/korvel-test-XXXXXX this line reads
    // tmp/korvel-test-XXXXXX/Jk/Song/a.bms, which matches when the folder is "/" but not when it
    // is the tree's root.
    const std::string clear_dat =
        tree.File("clear.dat", "JK/SONG/B.BMS\r\n" + tree.root().substr(root_folder.size()) +
                                   "/Jk/Song/a.bms\r\n");
    tree.File("Jk/Song/a.bms");
    tree.File("Jk/Song/b.bms");
    CChartRecord record;
    record.LoadClearList(clear_dat);

    record.ReadChart(tree.Path("Jk/Song/b.bms"));
    record.MarkClear(tree.root());
    EXPECT_EQ(record.GetValue(CChartRecord::kClear), kCleared);

    // Below the tree's root this chart is Jk/Song/a.bms, which neither line begins with, so the
    // mark b.bms got must not carry over.
    record.ReadChart(tree.Path("Jk/Song/a.bms"));
    record.MarkClear(tree.root());
    EXPECT_EQ(record.GetValue(CChartRecord::kClear), kNotCleared);
    // The same chart marked again without another read. The folder text already ends in its
    // separator, so cutting one character more would leave "mp/korvel-test-XXXXXX/..." and miss
    // the line.
    record.MarkClear(root_folder);
    EXPECT_EQ(record.GetValue(CChartRecord::kClear), kCleared) << "the root ends in its separator";

    record.ReadChart(tree.Path("Jk/Song/b.bms"));
    // Cut at Jk the path is Song/b.bms, which no line begins with; the next call goes back to the
    // root and finds Jk/Song/b.bms again.
    record.MarkClear(tree.root() + "/Jk");
    EXPECT_EQ(record.GetValue(CChartRecord::kClear), kNotCleared) << "cut at the longer folder";
    record.MarkClear(tree.root() + "/");
    EXPECT_EQ(record.GetValue(CChartRecord::kClear), kCleared);
}

}  // namespace
}  // namespace korvel
