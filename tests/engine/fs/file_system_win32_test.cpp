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
#include "fs/staged_file.h"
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

// Several system codes share one cause: both disk-full codes give kDiskFull, and both seek codes
// give kBadSeek. ERROR_NOT_READY and ERROR_SUCCESS have no cause of their own here and come out as
// kGeneric, so that value says nothing about what happened.
TEST(FileErrorWin32, CausesFromGetLastError) {
    // The system code is the key, so a code entered twice keeps its first cause and the second
    // entry is dropped without a word.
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
    // Windows ends its message texts with CR LF, which would break a report written on one line.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}

// Trailing separators go, except at a root: "C:\" keeps its own, and a bare "\\server\share" gains
// one. A ".." at a root stays there, so "c:\a\..\..\b" drops "a", ignores the second ".." and
// gives "c:\b", the drive letter's case kept. An empty folder stays empty, while "." becomes the
// working folder.
TEST(AbsoluteFolderWin32, NormalizesDrivesSharesAndTheWorkingFolder) {
    TempTree tree;
    const std::string cwd = tree.Folder("w/cwd");
    const std::string parent = tree.Path("w");
    // A path that starts with one backslash has no drive and takes the working folder's: with the
    // working folder on C:, "\x" becomes "C:\x". The expected value is built from the real drive,
    // since the temporary tree may lie on another one.
    const std::string drive = cwd.substr(0, 3);  // "C:\"
    // The relative cases below hold only while w/cwd is the working folder, so this object has to
    // outlive the loop.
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
        // Names in any script (ソフト here) keep their characters.
        {"C:\\\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\\", "C:\\\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsoluteFolder(ToNative(c.folder)), ToNative(c.expected)) << c.folder;
    }
}

// Names in several scripts, made through the UTF-16 calls: each has its text
// by the CP932 rule, and opens by its native path.
TEST(NamesWin32, JapaneseHangulAndEmojiNamesHaveTheirTextsAndOpen) {
    // The text is in CP932 bytes where the character has a form that leads back to it, and
    // otherwise a decimal reference to the whole code point. U+AC00 gives &#44032;, and the two
    // UTF-16 units of U+1F600 give the single reference &#128512;.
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
        // Each file holds its own name, so reading it back proves that the right file was opened
        // and not just some file.
        tree.File("S/" + c.name, c.name);
    }
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(ToNative(tree.Path("S"))).step, Step::kEntered);
    const FolderTrail::Listing listing = trail.List([](const FolderEntry&) { return true; });
    ASSERT_EQ(listing.error, 0);
    // Keyed by text, so two names that came out as the same text would leave one entry, and the
    // native name compared below would be wrong for one of them.
    std::map<Text, NativeString> listed;
    for (const FolderEntry& entry : listing.entries) {
        EXPECT_EQ(entry.kind, EntryKind::kFile);
        listed[NameToText(entry.name)] = entry.name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to stop the test, because the [] on the next line would add an empty name for a
        // text that was not listed.
        ASSERT_EQ(listed.count(c.text), 1u);
        EXPECT_EQ(listed[c.text], ToNative(c.name));
        InputFile by_native(ToNative(tree.Path("S/" + c.name)), c.text);
        EXPECT_EQ(ReadAll(by_native), c.name);
        const Text text_path = JoinPath(tree.Path("S"), c.text);
        EXPECT_EQ(PathToText(ToNative(tree.Path("S/" + c.name))), text_path);
    }
    // A lone surrogate, which no UTF-8 can carry, is a reference too.
    EXPECT_EQ(NameToText(std::wstring(L"a") + wchar_t(0xD800) + L".bms"), "a&#55296;.bms");
}

// 300 characters is beyond MAX_PATH, which is 260, so plain Windows paths would fail here.
// Entering, listing, reading, saving and normalizing must each cope with the length.
TEST(LongPathsWin32, AFolderPathOf300CharactersIsListedReadAndWritten) {
    TempTree tree;
    std::string relative = "S";
    // Each pass adds 41 characters, a separator and 40 letters, so the path ends between 300 and
    // 340 long. No single name comes near the 255 that NTFS permits, so the length of the whole
    // path is what is tested.
    while (tree.Path(relative).size() < 300) {
        relative += "/" + std::string(40, 'd');
    }
    const std::string folder = tree.Folder(relative);
    const std::string chart = tree.File(relative + "/chart.bms", "#TITLE deep\r\n");
    ASSERT_GE(chart.size(), 300u);

    FolderTrail trail;
    const FolderTrail::Entered entered = trail.EnterFirst(ToNative(folder));
    ASSERT_EQ(entered.step, Step::kEntered) << entered.error;
    const FolderTrail::Listing listing = trail.List([](const FolderEntry&) { return true; });
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, L"chart.bms");
    {
        InputFile file(ToNative(chart), chart);
        EXPECT_EQ(ReadAll(file), "#TITLE deep\r\n");
    }
    WriteFileAtomically(ToNative(chart), "rewritten");
    EXPECT_EQ(ReadWholeFile(chart), "rewritten");
    // The "\." makes the input longer still, and normalizing must take it off without cutting the
    // path or failing.
    EXPECT_EQ(AbsoluteFolder(ToNative(folder + "\\.")), ToNative(folder));
}

// Lists the folder the trail stands in, with a filter that lets everything through. It checks with
// EXPECT because gtest's ASSERT macros return without a value and cannot be used in a function
// that returns one.
std::map<NativeString, EntryKind> ListAll(FolderTrail& trail) {
    const FolderTrail::Listing listing = trail.List([](const FolderEntry&) { return true; });
    EXPECT_EQ(listing.error, 0);
    std::map<NativeString, EntryKind> listed;
    for (const FolderEntry& entry : listing.entries) {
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
    // Both links in sub lead back to f, one by a relative target and one by a full path, so the
    // loop must be found by where a link leads and not by how it is written.
    tree.Link("f/sub/up", "..");
    tree.Link("f/sub/root", tree.Path("f"));
    std::map<NativeString, EntryKind> expected = {
        {L"file.bms", EntryKind::kFile},
        {L"sub", EntryKind::kFolder},
        {L"to-sub", EntryKind::kFolder},
        {L"to-file", EntryKind::kFile},
    };
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(ToNative(tree.Path("f"))).step, Step::kEntered);
    const std::map<NativeString, EntryKind> listed = ListAll(trail);
    // A broken link is neither file nor folder; Wine does not list it at all.
    if (listed.count(L"broken") != 0) {
        expected[L"broken"] = EntryKind::kOther;
    }
    EXPECT_EQ(listed, expected);

    ASSERT_EQ(trail.Enter(L"sub").step, Step::kEntered);
    EXPECT_EQ(trail.Path(), ToNative(tree.Path("f/sub")));
    // The trail is now f, then f/sub, and both links lead to f. Entering either would go round
    // without end.
    EXPECT_EQ(trail.Enter(L"up").step, Step::kAlreadyOnTrail);
    EXPECT_EQ(trail.Enter(L"root").step, Step::kAlreadyOnTrail);
    // One Leave is enough to be back in f, because the two refused links added nothing to the
    // trail.
    trail.Leave();
    // A folder inside the first one is entered where it is, never through a
    // link.
    EXPECT_EQ(trail.Enter(L"to-sub").step, Step::kLinkWithin);
    EXPECT_EQ(trail.Path(), ToNative(tree.Path("f")));
    EXPECT_EQ(trail.Enter(L"file.bms").step, Step::kFailed);
    EXPECT_EQ(trail.Enter(L"broken").step, Step::kFailed);
    // Failed steps leave the trail where it was, so a caller can go on with the next name without
    // a Leave.
    EXPECT_EQ(trail.Path(), ToNative(tree.Path("f")));
}

// A part that is missing is told apart from a file standing where a folder should be, even one
// level up: "missing/x" is kMissing, but "file.bms/x" is kNotAFolder.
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
        EXPECT_EQ(trail.EnterFirst(ToNative(c.path)).step, c.step) << c.path;
    }
}

// The folder is called d inside another d so that the trail, standing in top/d, can be asked for a
// "d" that exists both in the folder it entered and in the one put in its place.
TEST(FolderTrailWin32, AFolderReplacedSinceItWasEnteredIsNotTakenForTheOldOne) {
    TempTree tree;
    tree.Folder("top/d/d");
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(ToNative(tree.Path("top"))).step, Step::kEntered);
    ASSERT_EQ(trail.Enter(L"d").step, Step::kEntered);
    // The rename must succeed while the trail stands in the folder, so the trail may not hold it
    // in a way that blocks moving.
    ASSERT_TRUE(::MoveFileW(ToNative(tree.Path("top/d")).c_str(),
                            ToNative(tree.Path("top/moved")).c_str()));
    // Now the path top/d/d exists again. A trail that went by path alone would enter it and report
    // kEntered for a folder it had not come from.
    tree.Folder("top/d/d");
    const FolderTrail::Entered entered = trail.Enter(L"d");
    EXPECT_EQ(entered.step, Step::kFailed);
    EXPECT_EQ(entered.error, ERROR_FILE_NOT_FOUND);
}

// The names in `folder`: no temporary file is left behind.
std::vector<std::string> NamesIn(const std::string& folder) {
    FolderTrail trail;
    std::vector<std::string> names;
    // A folder that cannot be entered gives an empty list, which then fails the caller's
    // comparison with the names it expects.
    if (trail.EnterFirst(ToNative(folder)).step != Step::kEntered) {
        return names;
    }
    for (const auto& [name, kind] : ListAll(trail)) {
        names.push_back(NameToText(name));
    }
    // The map is in order of the UTF-16 names, which can differ from the order of their texts, so
    // the texts are sorted again to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomicallyWin32, ReplacesAPageAndTheFileALinkLeadsTo) {
    TempTree tree;
    // The old page is longer than the new one, so writing over it in place without cutting it
    // would leave its tail behind the new bytes.
    const std::string page = tree.File("out/page.html", "an older and longer page");
    WriteFileAtomically(ToNative(page), "new\r\n");
    EXPECT_EQ(ReadWholeFile(page), "new\r\n") << "bytes as they are: CR LF stays";
    WriteFileAtomically(ToNative(tree.Path("out/fresh.html")), "fresh");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/fresh.html")), "fresh");

    tree.File("pages/target.html", "old");
    // The target is relative to the link's own folder, out, and not to the working folder.
    const std::string link = tree.Link("out/link.html", "../pages/target.html");
    WriteFileAtomically(ToNative(link), "through the link");
    // A link replaced by a file would leave the target as it was.
    EXPECT_EQ(ReadWholeFile(tree.Path("pages/target.html")), "through the link");
    EXPECT_EQ(ReadWholeFile(link), "through the link");
    // The listing is of the target's folder, to show that saving through a link leaves nothing
    // extra beside the real file.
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
    // Every path here must fail, and the error must carry the path as the caller gave it, down to
    // the closing separator of "out/".
    for (const Case& c : cases) {
        try {
            WriteFileAtomically(ToNative(c.path), "page");
            ADD_FAILURE() << c.path << " written";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause) << c.path;
            EXPECT_EQ(error.path(), c.path);
        }
    }
    // Four failed saves came after the good ones, yet out holds just the two pages, the link and
    // the folder made above.
    EXPECT_EQ(NamesIn(tree.Path("out")),
              (std::vector<std::string>{"folder.html", "fresh.html", "link.html", "page.html"}));
}

TEST(FileErrorWin32, MissingChartAndAChartHeldOpenWithoutSharing) {
    TempTree tree;
    const std::string chart = tree.File("held.bms", "#TITLE x\r\n");
    EXPECT_EQ(CauseOf([&] { InputFile file(ToNative(tree.Path("missing.bms")), "missing.bms"); }),
              Cause::kFileNotFound);
    // A share mode of 0 refuses further opens of the file for reading, writing or deleting until
    // this handle is closed.
    HANDLE held = ::CreateFileW(ToNative(chart).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        InputFile file(ToNative(chart), chart);
        ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), Cause::kSharingViolation);
        EXPECT_EQ(error.os_error(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(error.path(), chart);
    }
    // Saving over it fails too, and leaves it and no temporary file.
    EXPECT_NE(CauseOf([&] { WriteFileAtomically(ToNative(chart), "page"); }), std::nullopt);
    ::CloseHandle(held);
    // This can be read only after the handle is closed, since the same sharing rule would refuse
    // this open too.
    EXPECT_EQ(ReadWholeFile(chart), "#TITLE x\r\n");
    EXPECT_EQ(NamesIn(tree.root()), std::vector<std::string>{"held.bms"});
}

// Several files written as one: all of them, or, where any cannot be
// written, none.
TEST(WriteFilesAtomicallyWin32, WritesAllOrNone) {
    TempTree tree;
    const std::string a = tree.File("out/a.json", "old a");
    const std::string b = tree.File("out/b.json", "old b");
    WriteFilesAtomically({{ToNative(a), "new a"}, {ToNative(b), "new b"}});
    EXPECT_EQ(ReadWholeFile(a), "new a");
    EXPECT_EQ(ReadWholeFile(b), "new b");

    tree.Folder("out/folder");
    // The bad file comes last, after two that could be written. One has no folder to go into; the
    // other names a folder where a file should go.
    for (const std::string& last : {tree.Path("missing/c.html"), tree.Path("out/folder")}) {
        SCOPED_TRACE(last);
        EXPECT_THROW(
            WriteFilesAtomically(
                {{ToNative(a), "newer a"}, {ToNative(b), "newer b"}, {ToNative(last), "c"}}),
            FileError);
        // The contents are those of the first, successful call. "newer a" here would mean that the
        // files before the failing one had been left changed.
        EXPECT_EQ(ReadWholeFile(a), "new a");
        EXPECT_EQ(ReadWholeFile(b), "new b");
        // Neither a temporary file nor a new target may stay, so the folder holds the same three
        // names after both failures.
        EXPECT_EQ(NamesIn(tree.Path("out")),
                  (std::vector<std::string>{"a.json", "b.json", "folder"}));
    }
}

}  // namespace
}  // namespace korvel::fs
