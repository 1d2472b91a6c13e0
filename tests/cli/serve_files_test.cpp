// The files --serve hands out, resolved in process on a real folder tree, on
// either system: what lies inside the folder is found, every way out of it
// (a link, on Windows a junction or a Linux link under Wine) is refused, and
// a folder is never listed.
#include "serve_files.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/file_error.h"
#include "temp_tree.h"

namespace korvel::cli {
namespace {

using testing::TempTree;
using testing::ToNative;
using Outcome = ServedFile::Outcome;

// A link is judged by where it ends, not by the route it takes: "/out_folder/table/data.json"
// leaves through ".." and comes back, so it is found. Dot segments in the target itself are
// refused even when they would stay inside, as in "/sub/../data.json".
TEST(ServedFolderTest, FindsWhatLiesInsideAndRefusesEveryWayOut) {
    TempTree tree;
    tree.File("secret.txt", "outside");
    tree.File("table/index.html", "<html>page");
    tree.File("table/data.json", "[]");
    tree.File("table/sub/index.html", "sub page");
    tree.File("table/sub/a b.json", "spaced");
    // Holds no index.html, so "/empty/" is not found, while "/sub/" gives the index.html of its
    // folder. Without the final slash "/sub" names the folder itself and is not found either.
    tree.Folder("table/empty");
    tree.Link("table/inner.json", "data.json");
    tree.Link("table/out.txt", "../secret.txt");
    // Leads to the root of the tree, which holds both secret.txt and the table folder, so one link
    // serves a refused and a found case.
    tree.Link("table/out_folder", "..");
    tree.Link("table/absolute", tree.Path("secret.txt"));
    // Its end would lie inside the folder but does not exist, which makes it not found rather than
    // refused.
    tree.Link("table/dangling", "nowhere");
    // Relative to table/sub, where the link stands, so it ends at table/data.json, still inside
    // although its text starts with "..".
    tree.Link("table/sub/up", "../data.json");
    const ServedFolder folder(ToNative(tree.Path("table")));

    const struct {
        const char* target;
        Outcome outcome;
        const char* bytes;  // when found
    } cases[] = {
        {"/", Outcome::kFound, "<html>page"},
        {"/index.html", Outcome::kFound, "<html>page"},
        {"/index.html?x=1#top", Outcome::kFound, "<html>page"},
        {"//data.json", Outcome::kFound, "[]"},
        {"/sub/", Outcome::kFound, "sub page"},
        {"/sub/a%20b.json", Outcome::kFound, "spaced"},
        {"/%64ata.json", Outcome::kFound, "[]"},
        {"/inner.json", Outcome::kFound, "[]"},  // a link that stays inside
        {"/sub/up", Outcome::kFound, "[]"},
        {"/missing.json", Outcome::kNotFound, ""},
        {"/sub", Outcome::kNotFound, ""},  // a folder: no listing
        {"/empty/", Outcome::kNotFound, ""},
        {"/dangling", Outcome::kNotFound, ""},
        {"/../secret.txt", Outcome::kRefused, ""},
        {"/sub/../../secret.txt", Outcome::kRefused, ""},
        {"/sub/../data.json", Outcome::kRefused, ""},
        {"/./data.json", Outcome::kRefused, ""},
        {"/%2e%2e/secret.txt", Outcome::kRefused, ""},
        {"/..%2fsecret.txt", Outcome::kRefused, ""},
        {"/..%2Fsecret.txt", Outcome::kRefused, ""},
        {"/..%5csecret.txt", Outcome::kRefused, ""},
        {"/..\\secret.txt", Outcome::kRefused, ""},
        {"/data.json%00.html", Outcome::kRefused, ""},
        {"/data.json%", Outcome::kRefused, ""},
        {"/data.json%4", Outcome::kRefused, ""},
        {"/%zzdata.json", Outcome::kRefused, ""},
        {"data.json", Outcome::kRefused, ""},
        {"", Outcome::kRefused, ""},
        {"/out.txt", Outcome::kRefused, ""},
        {"/out_folder/secret.txt", Outcome::kRefused, ""},
        {"/out_folder/table/data.json", Outcome::kFound, "[]"},  // back inside
        {"/absolute", Outcome::kRefused, ""},
        {"/data.json:stream", Outcome::kRefused, ""},  // on Windows, a file's stream
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Find takes the target as the request line carries it, still encoded and with any query.
        // "%64" is "d", so "/%64ata.json" finds data.json; a cut-off or non-hex escape such as
        // "%4" or "%zz" is refused, not taken literally.
        const ServedFile file = folder.Find(c.target);
        EXPECT_EQ(file.outcome, c.outcome);
        // Checked for each outcome, so a file that is refused or not found must also come back
        // with no bytes.
        EXPECT_EQ(file.bytes, c.bytes);
    }
}

TEST(ServedFolderTest, AFolderThatIsNoneIsAFileErrorNamingIt) {
    TempTree tree;
    tree.File("plain", "a regular file");
    const struct {
        std::string folder;
        FileError::Cause cause;
    } cases[] = {
        {tree.Path("missing"), FileError::Cause::kFileNotFound},
        {tree.Path("plain"), FileError::Cause::kBadPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        try {
            const ServedFolder folder(ToNative(c.folder));
            // Reached only when the constructor does not throw; without it such a case would pass
            // silently, since the other checks are all in the catch.
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause);
            EXPECT_EQ(error.path(), fs::PathToText(ToNative(c.folder)));
        }
    }
}

// The extension is matched without regard to case. A name without a dot has none, so "json" gets
// the general binary type.
TEST(ServedFolderTest, ContentTypesAreThoseOfTheTableFiles) {
    EXPECT_EQ(ContentTypeOf("data.json"), "application/json; charset=utf-8");
    EXPECT_EQ(ContentTypeOf("HEADER.JSON"), "application/json; charset=utf-8");
    EXPECT_EQ(ContentTypeOf("index.html"), "text/html; charset=Shift_JIS");
    EXPECT_EQ(ContentTypeOf("json"), "application/octet-stream");
}

}  // namespace
}  // namespace korvel::cli
