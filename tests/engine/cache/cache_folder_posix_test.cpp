// The cache folder on Linux is checked once, when it is opened, and used
// from then on through what was opened: a folder put in its place afterwards
// (renamed away and replaced by a link or another folder, as the user may do
// under a run of root that has the user's $HOME) receives nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cache/result_cache.h"
#include "file_bytes.h"
#include "folder_names.h"
#include "fs/cache_files.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

class CacheHome {
public:
    explicit CacheHome(const std::string& path) { ::setenv("XDG_CACHE_HOME", path.c_str(), 1); }
    ~CacheHome() { ::unsetenv("XDG_CACHE_HOME"); }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;
};

std::int64_t Now() {
    return std::int64_t{1700000000} * 1000000000;
}

TEST(CacheFolder, AFolderPutInItsPlaceAfterTheCheckReceivesNothing) {
    const bool by_link[] = {true, false};
    for (const bool link : by_link) {
        SCOPED_TRACE(link ? "a link" : "another folder");
        TempTree tree;
        const CacheHome home(tree.Path("home"));
        const ResultCache cache = ResultCache::ForFolder(ToNative("/music/bms"), Now);
        ASSERT_EQ(NamesIn(tree.Path("home")), std::vector<std::string>{"korvel"});

        ASSERT_EQ(std::rename(tree.Path("home/korvel").c_str(), tree.Path("home/checked").c_str()),
                  0);
        tree.Folder("elsewhere");
        if (link) {
            tree.Link("home/korvel", tree.Path("elsewhere"));
        } else {
            ASSERT_EQ(std::rename(tree.Path("elsewhere").c_str(), tree.Path("home/korvel").c_str()),
                      0);
        }
        EXPECT_TRUE(cache.Save());
        EXPECT_EQ(NamesIn(tree.Path("home/checked")).size(), 1u)
            << "the file in the folder checked";
        EXPECT_TRUE(NamesIn(tree.Path("home/korvel")).empty());
    }
}

TEST(CacheFolder, OnlyAFolderOfTheUsersOwnIsOpened) {
    struct Case {
        const char* name;
        void (*make)(TempTree& tree);  // what stands at "cache"
        bool opened;
    } const cases[] = {
        {"missing: made", [](TempTree&) {}, true},
        {"a private folder", [](TempTree& tree) { tree.Folder("cache"); }, true},
        {"a link to a private folder",
         [](TempTree& tree) { tree.Link("cache", tree.Folder("private")); }, false},
        {"a folder others may write",
         [](TempTree& tree) { ::chmod(tree.Folder("cache").c_str(), 0777); }, false},
        {"a file", [](TempTree& tree) { tree.File("cache", "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        c.make(tree);
        const std::optional<fs::CacheDirectory> folder =
            fs::CacheDirectory::Open(ToNative(tree.Path("cache")));
        ASSERT_EQ(folder.has_value(), c.opened);
        if (folder) {
            EXPECT_TRUE(folder->Write("a.results", "bytes"));
            EXPECT_EQ(folder->Read("a.results", 4, [](std::string_view) { return 100u; }), "bytes");
            EXPECT_EQ(NamesIn(tree.Path("cache")), std::vector<std::string>{"a.results"});
        }
    }
}

}  // namespace
}  // namespace korvel
