// The look at a page's folder before the search, on both systems: which
// pages fail at once, with which cause, naming what.
#include "page_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fs/file_error.h"
#include "temp_tree.h"
#include "working_folder.h"

namespace korvel::cli {
namespace {

using testing::TempTree;
using testing::ToNative;
using Cause = FileError::Cause;

// The FileError CheckPageFolder throws for `page` (a path of the tests), if any.
std::optional<FileError> Checked(const std::string& page) {
    try {
        CheckPageFolder(ToNative(page));
    } catch (const FileError& error) {
        return error;
    }
    return std::nullopt;
}

void ExpectChecked(const std::string& page, std::optional<Cause> cause) {
    SCOPED_TRACE(page);
    const std::optional<FileError> error = Checked(page);
    ASSERT_EQ(error.has_value(), cause.has_value()) << (error ? error->what() : "no error");
    if (error) {
        EXPECT_EQ(error->cause(), *cause);
        EXPECT_EQ(error->path(), fs::PathToText(ToNative(page)));
    }
}

TEST(PageFolderTest, AMissingFolderOrANonFolderIsAFileErrorNamingThePage) {
    TempTree tree;
    tree.File("plain", "a regular file");
    tree.Folder("pages");
    tree.Link("dangling", "nowhere");
    const struct {
        std::string page;
        std::optional<Cause> cause;
    } cases[] = {
        {tree.Path("missing/page.html"), Cause::kFileNotFound},
        {tree.Path("missing/deeper/page.html"), Cause::kFileNotFound},
        {tree.Path("dangling/page.html"), Cause::kFileNotFound},
        {tree.Path("plain/page.html"), Cause::kBadPath},
        {tree.Path("plain/sub/page.html"), Cause::kBadPath},
        {tree.Path("pages/page.html"), std::nullopt},
        {tree.Path("pages/../page.html"), std::nullopt},
        // What stands at the page itself is for the save to judge.
        {tree.Path("pages"), std::nullopt},
        {tree.Path("plain"), std::nullopt},
    };
    for (const auto& c : cases) {
        ExpectChecked(c.page, c.cause);
    }
}

// A table's folder is the folder itself, named as given; a missing one is
// made when its own folder exists, and only then.
TEST(PageFolderTest, ATableFolderMustBeAFolderOrIsMadeInOne) {
    TempTree tree;
    tree.File("plain", "a regular file");
    tree.Folder("table");
    tree.Link("dangling", "nowhere");
    const struct {
        std::string folder;
        std::optional<Cause> cause;
        bool made;  // the folder exists afterwards
    } cases[] = {
        {tree.Path("table"), std::nullopt, true},
        {tree.Path("table/"), std::nullopt, true},
        {tree.Path("new"), std::nullopt, true},
        {tree.Path("table/new/"), std::nullopt, true},
        {tree.Path("missing/deeper"), Cause::kFileNotFound, false},
        {tree.Path("dangling"), Cause::kFileNotFound, false},
        {tree.Path("plain"), Cause::kBadPath, false},
        {tree.Path("plain/sub"), Cause::kBadPath, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        try {
            CheckTableFolder(ToNative(c.folder));
            EXPECT_FALSE(c.cause.has_value());
        } catch (const FileError& error) {
            ASSERT_TRUE(c.cause.has_value()) << error.what();
            EXPECT_EQ(error.cause(), *c.cause);
            EXPECT_EQ(error.path(), fs::PathToText(ToNative(c.folder)));
        }
        EXPECT_EQ(std::filesystem::is_directory(ToNative(c.folder)), c.made);
    }
    EXPECT_FALSE(std::filesystem::exists(ToNative(tree.Path("missing"))));
}

TEST(PageFolderTest, RelativePagesAreTakenInTheWorkingFolder) {
    TempTree tree;
    tree.Folder("pages");
    tree.File("plain", "a regular file");
    const testing::WorkingFolder working(tree.root());
    // "/" separates names on Windows too.
    const struct {
        std::string page;
        std::optional<Cause> cause;
    } cases[] = {
        {"page.html", std::nullopt},          {"pages/page.html", std::nullopt},
        {"./pages//page.html", std::nullopt}, {"missing/page.html", Cause::kFileNotFound},
        {"plain/page.html", Cause::kBadPath},
    };
    for (const auto& c : cases) {
        ExpectChecked(c.page, c.cause);
    }
}

}  // namespace
}  // namespace korvel::cli
