// The Windows side of the file-system layer, under Windows or Wine: UTF-16
// names and their texts, roots and long paths, links, saving, error causes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "file_operations.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "temp_tree.h"
#include "working_folder.h"

namespace korvel::fs {
namespace {

using korvel::testing::CauseOf;
using korvel::testing::JoinPath;
using korvel::testing::ReadAll;
using korvel::testing::ReadWholeFile;
using korvel::testing::TempTree;
using korvel::testing::ToNative;
using korvel::testing::WorkingFolder;
using Cause = FileError::Cause;
using Step = FolderTrail::Step;

TEST(FileErrorWin32, CausesFromGetLastError) {
    const std::map<DWORD, Cause> cases = {
        {ERROR_FILE_NOT_FOUND, Cause::kFileNotFound},
        {ERROR_PATH_NOT_FOUND, Cause::kBadPath},
        {ERROR_INVALID_NAME, Cause::kBadPath},
        {ERROR_BAD_PATHNAME, Cause::kBadPath},
        {ERROR_FILENAME_EXCED_RANGE, Cause::kBadPath},
        {ERROR_DIRECTORY, Cause::kBadPath},
        {ERROR_TOO_MANY_OPEN_FILES, Cause::kTooManyOpenFiles},
        {ERROR_ACCESS_DENIED, Cause::kAccessDenied},
        {ERROR_WRITE_PROTECT, Cause::kAccessDenied},
        {ERROR_INVALID_HANDLE, Cause::kInvalidFile},
        {ERROR_CURRENT_DIRECTORY, Cause::kRemoveCurrentDir},
        {ERROR_CANNOT_MAKE, Cause::kDirectoryFull},
        {ERROR_NEGATIVE_SEEK, Cause::kBadSeek},
        {ERROR_SEEK, Cause::kBadSeek},
        {ERROR_CRC, Cause::kHardIO},
        {ERROR_READ_FAULT, Cause::kHardIO},
        {ERROR_WRITE_FAULT, Cause::kHardIO},
        {ERROR_GEN_FAILURE, Cause::kHardIO},
        {ERROR_SHARING_VIOLATION, Cause::kSharingViolation},
        {ERROR_LOCK_VIOLATION, Cause::kLockViolation},
        {ERROR_DISK_FULL, Cause::kDiskFull},
        {ERROR_HANDLE_DISK_FULL, Cause::kDiskFull},
        {ERROR_HANDLE_EOF, Cause::kEndOfFile},
        {ERROR_NOT_READY, Cause::kGeneric},
        {ERROR_SUCCESS, Cause::kGeneric},
    };
    for (const auto& [error, cause] : cases) {
        EXPECT_EQ(FileError::CauseFromOsError(static_cast<int>(error)), cause) << error;
    }
    // The system's words, one line without its closing full stop.
    const std::string text = OsErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}

TEST(AbsoluteFolderTextWin32, NormalizesDrivesSharesAndTheWorkingFolder) {
    TempTree tree;
    const std::string cwd = tree.Folder("w/cwd");
    const std::string parent = tree.Path("w");
    const std::string drive = cwd.substr(0, 3);  // "C:\"
    const WorkingFolder in_cwd(cwd);
    struct Case {
        std::string folder;
        std::string expected;
    } const cases[] = {
        {"", ""},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\..", "C:\\"},
        {"C:\\a\\b\\", "C:\\a\\b"},
        {"C:/a//b/./c/..", "C:\\a\\b"},
        {"c:\\a\\..\\..\\b", "c:\\b"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"//server/share/a/../b/", "\\\\server\\share\\b"},
        {"\\\\server\\share\\..", "\\\\server\\share\\"},
        {"a", cwd + "\\a"},
        {"./a/", cwd + "\\a"},
        {"a\\..\\b\\\\", cwd + "\\b"},
        {".", cwd},
        {"..", parent},
        {"\\x", drive + "x"},
        // "ソ" ends in 0x5C, which is no separator there.
        {"C:\\\x83\x5C\\\x83\x5C\\", "C:\\\x83\x5C\\\x83\x5C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsoluteFolderText(c.folder), c.expected) << c.folder;
    }
}

TEST(StartsFullPathWin32, DrivesAndSharesOnly) {
    EXPECT_TRUE(StartsFullPath("C:\\a"));
    EXPECT_TRUE(StartsFullPath("z:\\"));
    EXPECT_TRUE(StartsFullPath("\\\\server\\share"));
    EXPECT_FALSE(StartsFullPath("C:a"));
    EXPECT_FALSE(StartsFullPath("\\a"));
    EXPECT_FALSE(StartsFullPath("/a"));
    EXPECT_FALSE(StartsFullPath("a\\b"));
    EXPECT_FALSE(StartsFullPath(""));
}

// Names in several scripts, made through the UTF-16 calls: each has its text
// by the CP932 rule, and opens by its native path and by its text.
TEST(NamesWin32, JapaneseHangulAndEmojiNamesHaveTheirTextsAndOpen) {
    struct Case {
        std::string name;  // UTF-8
        Text text;
    } const cases[] = {
        {"\xE8\xAD\x9C\xE9\x9D\xA2.bms", "\x95\x88\x96\xCA.bms"},  // 譜面.bms
        {"\xEF\xBD\xB1.bms", "\xB1.bms"},                          // ｱ.bms, half-width
        {"\xEA\xB0\x80.bms", "&#44032;.bms"},                      // 가.bms: no CP932 form
        {"\xE3\x80\x9C.bms", "&#12316;.bms"},                      // 〜: one way only
        {"\xF0\x9F\x98\x80.bms", "&#128512;.bms"},                 // 😀: a surrogate pair
        {"&#44033;.bms", "&#44033;.bms"},  // a literal reference, with no 각.bms beside it
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.File("S/" + c.name, c.name);
    }
    FolderTrail trail;
    int error = 0;
    ASSERT_EQ(trail.EnterFirst(ToNative(tree.Path("S")), error), Step::kEntered);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(trail.List([](const FolderEntry&) { return true; }, entries, error));
    std::map<Text, NativeString> listed;
    for (const FolderEntry& entry : entries) {
        EXPECT_EQ(entry.kind, EntryKind::kFile);
        listed[NameToText(entry.name)] = entry.name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(listed.count(c.text), 1u);
        EXPECT_EQ(listed[c.text], ToNative(c.name));
        InputFile by_native(ToNative(tree.Path("S/" + c.name)), c.text);
        EXPECT_EQ(ReadAll(by_native), c.name);
        const Text text_path = JoinPath(tree.Path("S"), c.text);
        EXPECT_EQ(PathToText(ToNative(tree.Path("S/" + c.name))), text_path);
        EXPECT_EQ(ToNativePath(text_path), ToNative(tree.Path("S/" + c.name)));
        InputFile by_text(text_path);
        EXPECT_EQ(ReadAll(by_text), c.name);
    }
    // A lone surrogate, which no UTF-8 can carry, is a reference too.
    EXPECT_EQ(NameToText(std::wstring(L"a") + wchar_t(0xD800) + L".bms"), "a&#55296;.bms");
}

TEST(LongPathsWin32, AFolderPathOf300CharactersIsListedReadAndWritten) {
    TempTree tree;
    std::string relative = "S";
    while (tree.Path(relative).size() < 300) {
        relative += "/" + std::string(40, 'd');
    }
    const std::string folder = tree.Folder(relative);
    const std::string chart = tree.File(relative + "/chart.bms", "#TITLE deep\r\n");
    ASSERT_GE(chart.size(), 300u);

    FolderTrail trail;
    int error = 0;
    ASSERT_EQ(trail.EnterFirst(ToNative(folder), error), Step::kEntered) << error;
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(trail.List([](const FolderEntry&) { return true; }, entries, error));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"chart.bms");
    {
        InputFile file(chart);  // by its text, as a user would type it
        EXPECT_EQ(ReadAll(file), "#TITLE deep\r\n");
    }
    WriteFileAtomically(ToNative(chart), "rewritten");
    EXPECT_EQ(ReadWholeFile(chart), "rewritten");
    EXPECT_EQ(AbsoluteFolderText(folder + "\\."), folder);
}

std::map<NativeString, EntryKind> ListAll(FolderTrail& trail) {
    std::vector<FolderEntry> entries;
    int error = 0;
    EXPECT_TRUE(trail.List([](const FolderEntry&) { return true; }, entries, error));
    std::map<NativeString, EntryKind> listed;
    for (const FolderEntry& entry : entries) {
        listed.emplace(entry.name, entry.kind);
    }
    return listed;
}

TEST(FolderTrailWin32, KindsAfterLinksAndALoopThroughALink) {
    TempTree tree;
    tree.File("f/file.bms", "x");
    tree.Folder("f/sub");
    tree.Link("f/to-sub", "sub");
    tree.Link("f/to-file", "file.bms");
    tree.Link("f/broken", "nowhere");
    tree.Link("f/sub/up", "..");
    tree.Link("f/sub/root", tree.Path("f"));
    std::map<NativeString, EntryKind> expected = {
        {L"file.bms", EntryKind::kFile},
        {L"sub", EntryKind::kFolder},
        {L"to-sub", EntryKind::kFolder},
        {L"to-file", EntryKind::kFile},
    };
    FolderTrail trail;
    int error = 0;
    ASSERT_EQ(trail.EnterFirst(ToNative(tree.Path("f")), error), Step::kEntered);
    const std::map<NativeString, EntryKind> listed = ListAll(trail);
    // A broken link is neither file nor folder; Wine does not list it at all.
    if (listed.count(L"broken") != 0) {
        expected[L"broken"] = EntryKind::kOther;
    }
    EXPECT_EQ(listed, expected);

    ASSERT_EQ(trail.Enter(L"to-sub", error), Step::kEntered);
    EXPECT_EQ(trail.Path(), ToNative(tree.Path("f/to-sub")));
    EXPECT_EQ(trail.Enter(L"up", error), Step::kAlreadyOnTrail);
    EXPECT_EQ(trail.Enter(L"root", error), Step::kAlreadyOnTrail);
    trail.Leave();
    ASSERT_EQ(trail.Enter(L"sub", error), Step::kEntered);
    EXPECT_EQ(trail.Depth(), 2u);
    trail.Leave();
    EXPECT_EQ(trail.Enter(L"file.bms", error), Step::kFailed);
    EXPECT_EQ(trail.Enter(L"broken", error), Step::kFailed);
    EXPECT_EQ(trail.Path(), ToNative(tree.Path("f")));
}

TEST(FolderTrailWin32, FirstFolderMissingOrNoFolder) {
    TempTree tree;
    tree.File("file.bms");
    struct Case {
        std::string path;
        Step step;
    } const cases[] = {
        {tree.Path("missing"), Step::kMissing},
        {tree.Path("missing/x"), Step::kMissing},  // ERROR_PATH_NOT_FOUND
        {tree.Path("file.bms"), Step::kNotAFolder},
        {tree.Path("file.bms/x"), Step::kNotAFolder},
        {tree.root().substr(0, 3), Step::kEntered},  // the drive's root
    };
    for (const Case& c : cases) {
        FolderTrail trail;
        int error = 0;
        EXPECT_EQ(trail.EnterFirst(ToNative(c.path), error), c.step) << c.path;
    }
}

TEST(FolderTrailWin32, AFolderReplacedSinceItWasEnteredIsNotTakenForTheOldOne) {
    TempTree tree;
    tree.Folder("top/d/d");
    FolderTrail trail;
    int error = 0;
    ASSERT_EQ(trail.EnterFirst(ToNative(tree.Path("top")), error), Step::kEntered);
    ASSERT_EQ(trail.Enter(L"d", error), Step::kEntered);
    ASSERT_TRUE(::MoveFileW(ToNative(tree.Path("top/d")).c_str(),
                            ToNative(tree.Path("top/moved")).c_str()));
    tree.Folder("top/d/d");
    EXPECT_EQ(trail.Enter(L"d", error), Step::kFailed);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

// The names in `folder`: no temporary file is left behind.
std::vector<std::string> NamesIn(const std::string& folder) {
    FolderTrail trail;
    int error = 0;
    std::vector<std::string> names;
    if (trail.EnterFirst(ToNative(folder), error) != Step::kEntered) {
        return names;
    }
    for (const auto& [name, kind] : ListAll(trail)) {
        names.push_back(NameToText(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomicallyWin32, ReplacesAPageAndTheFileALinkLeadsTo) {
    TempTree tree;
    const std::string page = tree.File("out/page.html", "an older and longer page");
    WriteFileAtomically(ToNative(page), "new\r\n");
    EXPECT_EQ(ReadWholeFile(page), "new\r\n") << "bytes as they are: CR LF stays";
    WriteFileAtomically(ToNative(tree.Path("out/fresh.html")), "fresh");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/fresh.html")), "fresh");

    tree.File("pages/target.html", "old");
    const std::string link = tree.Link("out/link.html", "../pages/target.html");
    WriteFileAtomically(ToNative(link), "through the link");
    // A link replaced by a file would leave the target as it was.
    EXPECT_EQ(ReadWholeFile(tree.Path("pages/target.html")), "through the link");
    EXPECT_EQ(ReadWholeFile(link), "through the link");
    EXPECT_EQ(NamesIn(tree.Path("pages")), std::vector<std::string>{"target.html"});

    tree.Folder("out/folder.html");
    struct Case {
        std::string path;
        Cause cause;
    } const cases[] = {
        {tree.Path("missing/page.html"), Cause::kBadPath},  // ERROR_PATH_NOT_FOUND
        {page + "\\page.html", Cause::kBadPath},
        {tree.Path("out/folder.html"), Cause::kAccessDenied},
        {tree.Path("out/"), Cause::kAccessDenied},
    };
    for (const Case& c : cases) {
        try {
            WriteFileAtomically(ToNative(c.path), "page");
            ADD_FAILURE() << c.path << " written";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause) << c.path;
            EXPECT_EQ(error.path(), c.path);
        }
    }
    EXPECT_EQ(NamesIn(tree.Path("out")),
              (std::vector<std::string>{"folder.html", "fresh.html", "link.html", "page.html"}));
}

TEST(FileErrorWin32, MissingChartAndAChartHeldOpenWithoutSharing) {
    TempTree tree;
    const std::string chart = tree.File("held.bms", "#TITLE x\r\n");
    EXPECT_EQ(CauseOf([&] { InputFile file(tree.Path("missing.bms")); }), Cause::kFileNotFound);
    HANDLE held = ::CreateFileW(ToNative(chart).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        InputFile file(chart);
        ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), Cause::kSharingViolation);
        EXPECT_EQ(error.os_error(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(error.path(), chart);
    }
    // Saving over it fails too, and leaves it and no temporary file.
    EXPECT_NE(CauseOf([&] { WriteFileAtomically(ToNative(chart), "page"); }), Cause::kNone);
    ::CloseHandle(held);
    EXPECT_EQ(ReadWholeFile(chart), "#TITLE x\r\n");
    EXPECT_EQ(NamesIn(tree.root()), std::vector<std::string>{"held.bms"});
}

}  // namespace
}  // namespace korvel::fs
