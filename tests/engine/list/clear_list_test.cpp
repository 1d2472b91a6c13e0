// The clear list: a chart is cleared when a line of clear.dat begins with its
// path relative to the search folder, letter case ignored.
#include "list/clear_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "list/list_run.h"
#include "page_builder.h"
#include "temp_tree.h"
#include "working_folder.h"

namespace korvel {
namespace {

using testing::SearchFolder;

// How the search folder box text names the tree's root.
enum class FolderForm {
    kAbsolute,           // /tmp/korvel-test-XXXXXX
    kTrailingSeparator,  // /tmp/korvel-test-XXXXXX/
    kRelative,           // korvel-test-XXXXXX, from its parent folder
    kUnnormalized,       // /tmp//korvel-test-XXXXXX/./Jk/..
};

struct ClearCase {
    const char* name;
    std::string chart;      // native path below the root
    std::string clear_dat;  // the file's bytes
    FolderForm folder;
    bool cleared;
};

std::string FolderAs(const testing::TempTree& tree, FolderForm form) {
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
    }
    return root;
}

// Through a search and a list run, as the folder is given in any form.
TEST(ClearListTest, MarksChartsByTheirRelativePath) {
    const ClearCase cases[] = {
        {"same text", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n", FolderForm::kAbsolute, true},
        {"letter case ignored", "Jk/Song/a.bms", "x\r\njk/song/A.BMS\r\n", FolderForm::kAbsolute,
         true},
        {"more text after the path", "Jk/Song/a.bms", "JK/SONG/A.BMS 1 2 3\r\n",
         FolderForm::kAbsolute, true},
        {"a shorter line does not match", "Jk/Song/a.bms", "JK/SONG/A.BM\r\nJK/SONG\r\n",
         FolderForm::kAbsolute, false},
        {"a longer name does not match the shorter chart", "Jk/Song/a.bms",
         "Jk/Song/a.bm\r\nJk/Song/ab.bms\r\nJk/Song/b.bms\r\n", FolderForm::kAbsolute, false},
        {"the matching line among many around it", "Jk/Song/a.bms",
         "JK/SONG/A\r\nJK/SONG/A.BM\r\nJK/SONG/A.BMSX\r\nJK/SONG/B.BMS\r\n\r\nA\r\n",
         FolderForm::kAbsolute, true},
        {"full-width letters matched across case", "Jk/\xEF\xBD\x81.bms",  // Jk/ａ.bms
         "JK/\x82\x60.BMS\r\n",                                            // JK/Ａ.BMS
         FolderForm::kAbsolute, true},
        {"list written on Windows", "Jk/Song/a.bms", "Jk\\Song\\a.bms\r\n", FolderForm::kAbsolute,
         true},
        {"Windows list with 0x5C second bytes", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/s/a.bms",
         "\x83\x5C\x83\x74\x83\x67\\S\\A.BMS\r\n",  // ソフト\S\A.BMS
         FolderForm::kAbsolute, true},
        {"a name holding a literal backslash", "Jk/a\\b.bms", "Jk/a\\b.bms\r\n",
         FolderForm::kAbsolute, true},
        {"folder text with a trailing separator", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n",
         FolderForm::kTrailingSeparator, true},
        {"relative folder text", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n", FolderForm::kRelative, true},
        {"folder text with . and .. and doubled separators", "Jk/Song/a.bms", "Jk/Song/a.bms\r\n",
         FolderForm::kUnnormalized, true},
        {"empty clear.dat", "Jk/Song/a.bms", "", FolderForm::kAbsolute, false},
        {"clear.dat in UTF-8", "\xE3\x82\xBD/s/a.bms",  // ソ/s/a.bms
         "\xE3\x82\xBD/s/a.bms\r\n", FolderForm::kAbsolute, true},
        {"the byte-order mark is no part of the first line", "Jk/Song/a.bms",
         "\xEF\xBB\xBFJk/Song/a.bms\r\n", FolderForm::kAbsolute, true},
        {"UTF-8 naming what CP932 lacks", "Jk/\xEA\xB0\x80.bms",  // Jk/가.bms
         "\xEF\xBB\xBFx\r\nJk/\xEA\xB0\x80.bms\r\n", FolderForm::kAbsolute, true},
        {"a UTF-8 line in a Shift_JIS list is read as Shift_JIS", "\xE3\x82\xBD/s/a.bms",
         "\x83\x5C\r\n\xE3\x82\xBD/s/a.bms\r\n", FolderForm::kAbsolute, false},
#ifndef _WIN32  // raw names that are no UTF-8
        // 사랑.bms as a Korean archive unpacks it, and as the list names it.
        {"a CP949 name in a CP949 list", "Jk/\xBB\xE7\xB6\xFB.bms", "Jk/\xBB\xE7\xB6\xFB.bms\r\n",
         FolderForm::kAbsolute, true},
        {"a raw Shift_JIS name in a Shift_JIS list", "\x83\x5C/a.bms", "\x83\x5C/A.BMS\r\n",
         FolderForm::kAbsolute, true},
#endif
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree;
        tree.File(c.chart, "#TITLE t\r\n");
        tree.File("clear.dat", c.clear_dat);
        const std::string parent = tree.root().substr(0, tree.root().rfind(testing::kSeparator));
        testing::WorkingFolder in_parent(parent);  // so the root can be named relatively

        const fs::FolderPath folder = SearchFolder(FolderAs(tree, c.folder));
        const ListResult list = RunList(RunSearch(folder, {true, false}), {true, false});
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].clear, c.cleared ? ClearMark::kCleared : ClearMark::kNotCleared);
    }
}

TEST(ClearListTest, TheRelativePathIsCutByTheFolderLength) {
    const struct {
        const char* path;
        const char* folder;
        const char* relative;
    } cases[] = {
        {"/s/Jk/a.bms", "/s", "Jk/a.bms"},
        {"/Jk/a.bms", "/", "Jk/a.bms"},  // the root already ends in its separator
        {"/s/Jk/a.bms", "/z", "Jk/a.bms"},
        {"/s/Jk/a.bms", "/s/Jk", "a.bms"},
        {"/s", "/s/Jk/a", ""},
        // A folder ending in "\x81/" ends in a character, not a separator.
        {"/s\x81/a.bms", "/s\x81/", ".bms"},
    };
    // The paths in this system's form.
    const auto native = [](Text path) {
        std::replace(path.begin(), path.end(), '/', fs::kSeparator);
        return path;
    };
    for (const auto& c : cases) {
        // A line of the relative path alone: a cut a byte short or long misses it.
        ClearList list(native(c.folder));
        list.AddLines({native(c.relative)});
        EXPECT_EQ(list.MarkOf(native(c.path)), ClearMark::kCleared) << c.path << " " << c.folder;
        if (*c.relative != '\0') {  // every line begins with an empty path
            ClearList other(native(c.folder));
            other.AddLines({"x" + native(c.relative)});
            EXPECT_EQ(other.MarkOf(native(c.path)), ClearMark::kNotCleared)
                << c.path << " " << c.folder;
        }
    }
}

TEST(ClearListTest, LinesBeginningWithThePathMatch) {
    ClearList list;
    list.AddLines({"JK/SONG/A.BMS 1", "jk/other/", "Jk\\Win\\b.bms", "\x82\x60.BMS"});  // Ａ.BMS
    const struct {
        const char* relative;
        bool cleared;
    } cases[] = {
        {"Jk/Song/a.bms", true},
        {"jk/song/A.BMS", true},
        {"Jk/Song/a.bm", true},
        {"Jk/Song/a.bmsx", false},
        {"Jk/other/", true},
        {"Jk/Win/b.bms", true},
        {"\x82\x81.bms", true},
        {"", true},
        {"x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.IsCleared(c.relative), c.cleared) << c.relative;
    }
    EXPECT_FALSE(ClearList().IsCleared("a.bms"));
}

TEST(ClearListTest, AMissingClearDatNamesItAsTyped) {
    testing::TempTree tree;
    testing::WorkingFolder in_root(tree.root());
    tree.File("Jk/Song/a.bms");
    const fs::NativeString typed = testing::ToNative("Jk/");
    try {
        ClearList::Load(fs::ResolveFolder(typed, "Jk/"));
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kFileNotFound);
        EXPECT_EQ(error.path(), Text("Jk/") + fs::kSeparator + "clear.dat");
    }
}

}  // namespace
}  // namespace korvel
