// Joining a folder and a name, and splitting a path, on this system's rules.
#include "fs/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::fs {
namespace {

// ASCII `path` with "/" as this system's separator ("\" on Windows).
NativeString Native(const std::string& path) {
    NativeString native(path.begin(), path.end());
    for (NativeChar& unit : native) {
        if (unit == static_cast<NativeChar>('/')) {
            unit = kNativeSeparator;
        }
    }
    return native;
}

// A folder is within itself and its ancestors; a sibling that shares the
// first letters of its name is not.
TEST(PathNames, WhatLiesWithinAFolder) {
    const struct {
        std::string path;
        std::string folder;
        bool within;
    } cases[] = {
        {"/c/a/b", "/c/a", true}, {"/c/a", "/c/a", true}, {"/c/ab", "/c/a", false},
        {"/c", "/c/a", false},    {"/c/a", "/", true},    {"/c/a", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.folder);
        EXPECT_EQ(IsWithin(Native(c.path), Native(c.folder)), c.within);
    }
}

TEST(PathNames, JoinsWithOneSeparator) {
    const struct {
        std::string folder;
        std::string name;
        std::string joined;
    } cases[] = {
        {"/bms", "a.bms", "/bms/a.bms"},
        // A root ends in its separator already.
        {"/", "bms", "/bms"},
        {"/bms/", "a.bms", "/bms/a.bms"},
        {"bms", "a", "bms/a"},
        {"", "a", "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " + " + c.name);
        EXPECT_EQ(JoinPath(Native(c.folder), Native(c.name)), Native(c.joined));
        NativeString appended = Native(c.folder);
        AppendName(appended, Native(c.name));
        EXPECT_EQ(appended, Native(c.joined));
    }
}

// A text's separator is a character, never the second byte of one: ソ is
// 83 5C in Shift_JIS, and 5C is "\".
TEST(PathNames, JoinsTextsCharacterByCharacter) {
    const std::string sep(1, kSeparator);
    const struct {
        Text folder;
        Text joined;
    } cases[] = {
        {"x", "x" + sep + "a"},
        {"x" + sep, "x" + sep + "a"},
        {"\x83\x5C", "\x83\x5C" + sep + "a"},
        {"\x83\x5C" + sep, "\x83\x5C" + sep + "a"},
    };
    for (const auto& c : cases) {
        Text path = c.folder;
        AppendTextName(path, "a");
        EXPECT_EQ(path, c.joined) << c.folder;
    }
}

TEST(PathNames, SplitsAPathIntoItsFolderAndName) {
    const struct {
        std::string path;
        std::string folder;
        std::string name;
    } cases[] = {
        {"page.html", ".", "page.html"},
        {"/page.html", "/", "page.html"},
        {"/out/page.html", "/out", "page.html"},
        {"out/sub/page.html", "out/sub", "page.html"},
        {"out/", "out", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const FolderAndName split = SplitPath(Native(c.path));
        EXPECT_EQ(split.folder, Native(c.folder));
        EXPECT_EQ(split.name, Native(c.name));
        EXPECT_EQ(FolderOf(Native(c.path)), Native(c.folder));
    }
#ifdef _WIN32
    // Either separator; a drive's root; a name on a drive's working folder.
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    } windows[] = {
        {L"C:\\page.html", L"C:\\", L"page.html"},
        {L"C:/out/page.html", L"C:/out", L"page.html"},
        {L"C:page.html", L"C:.", L"page.html"},
        {L"\\\\server\\share\\page.html", L"\\\\server\\share", L"page.html"},
    };
    for (const auto& c : windows) {
        const FolderAndName split = SplitPath(c.path);
        EXPECT_EQ(split.folder, c.folder);
        EXPECT_EQ(split.name, c.name);
    }
#endif
}

}  // namespace
}  // namespace korvel::fs
