#include "fs/file_system.h"
#include "fs/staged_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "file_bytes.h"
#include "file_operations.h"
#include "folder_names.h"
#include "fs/file_error.h"
#include "resource_limit.h"
#include "shared_texts.h"
#include "temp_tree.h"
#include "working_folder.h"

namespace korvel::fs {
namespace {

using korvel::testing::CauseOf;
using korvel::testing::NamesIn;
using korvel::testing::ReadAll;
using korvel::testing::ReadWholeFile;
using korvel::testing::ResourceLimit;
using korvel::testing::TempTree;
using korvel::testing::WorkingFolder;
using Cause = FileError::Cause;

using korvel::testing::kSoftSjis;
using korvel::testing::kSoftUtf8;
// "가" (U+AC00) and "각" (U+AC01, its UTF-8 ends in 0x81, a lead byte in
// Shift_JIS), which CP932 lacks, and "〜" (U+301C), which it maps one way only.
constexpr const char* kHangulGa = "\xEA\xB0\x80";
constexpr const char* kHangulGak = "\xEA\xB0\x81";
constexpr const char* kWaveDash = "\xE3\x80\x9C";

TEST(AbsoluteFolder, NormalizesAgainstTheWorkingFolder) {
    TempTree tree;
    const std::string cwd = tree.Folder("w/cwd");
    const std::string parent = tree.Path("w");
    const WorkingFolder in_cwd(cwd);
    struct Case {
        std::string folder;
        std::string expected;
    } const cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/.", "/"},
        {"/..", "/"},
        {"/../a", "/a"},
        {"/a/b/", "/a/b"},
        {"/a//b/./c/..", "/a/b"},
        {"/a/b/../../..", "/"},
        {"a", cwd + "/a"},
        {"./a/", cwd + "/a"},
        {"a/../b//", cwd + "/b"},
        {".", cwd},
        {"..", parent},
        {"../..//", std::filesystem::path(parent).parent_path().string()},
        // Names keep their bytes, whatever they are: "/" is never part of a
        // name, so a raw Shift_JIS name ending in a lead byte is one too.
        {"/x/" + kSoftSjis + "/", "/x/" + kSoftSjis},
        {"/x/Pack\x81/../y", "/x/y"},
        {"x&#9829;", cwd + "/x&#9829;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsoluteFolder(c.folder), c.expected) << c.folder;
    }
}

// A shell can stay in a folder that was deleted under it: a relative folder
// is then no folder at all, never one taken against "/".
TEST(ResolveFolder, ARelativeFolderFromADeletedWorkingFolderIsABadPath) {
    TempTree tree;
    const std::string gone = tree.Folder("gone");
    const WorkingFolder in_gone(gone);
    ASSERT_TRUE(std::filesystem::remove(gone));
    for (const char* typed : {"charts", ".", "../gone/charts", "a/.."}) {
        SCOPED_TRACE(typed);
        try {
            ResolveFolder(typed, std::string("typed ") + typed);
            ADD_FAILURE() << "resolved";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), Cause::kBadPath);
            EXPECT_EQ(error.path(), std::string("typed ") + typed);
        }
    }
    // An absolute folder needs no working folder.
    EXPECT_EQ(ResolveFolder(tree.root(), "typed").native, tree.root());
    EXPECT_TRUE(ResolveFolder("", "").native.empty());
}

TEST(AbsoluteFolder, TakesANonUtf8WorkingFolderAsItsBytes) {
    TempTree tree;
    const std::string cwd = tree.Folder("w/" + kSoftSjis);
    const WorkingFolder in_cwd(cwd);
    EXPECT_EQ(AbsoluteFolder("a"), tree.Path("w/") + kSoftSjis + "/a");
    const FolderPath folder = ResolveFolder("a/", "typed");
    EXPECT_EQ(folder.typed, "typed");
    EXPECT_EQ(folder.native, tree.Path("w/") + kSoftSjis + "/a");
    EXPECT_EQ(folder.text, PathToText(folder.native));
}

TEST(PathToText, ConvertsEachNameOnItsOwn) {
    // A raw Shift_JIS name beside UTF-8 ones, and a name CP932 lacks.
    const std::string native =
        std::string("/") + kSoftUtf8 + "/" + kSoftSjis + "/" + kHangulGak + kWaveDash + "/a";
    EXPECT_EQ(PathToText(native),
              std::string("/") + kSoftSjis + "/" + kSoftSjis + "/&#44033;&#12316;/a");
    EXPECT_EQ(NameToText(std::string(kHangulGa) + ".bms"), "&#44032;.bms");
    EXPECT_EQ(NameToText(kSoftSjis), kSoftSjis);
}

using Step = FolderTrail::Step;

std::map<std::string, EntryKind> ListAll(FolderTrail& trail) {
    const FolderTrail::Listing listing = trail.List([](const FolderEntry&) { return true; });
    EXPECT_EQ(listing.error, 0);
    std::map<std::string, EntryKind> listed;
    for (const FolderEntry& entry : listing.entries) {
        EXPECT_TRUE(listed.emplace(entry.name, entry.kind).second) << entry.name;
    }
    return listed;
}

TEST(FolderTrail, ListsEveryNameOnceWithItsKindAfterLinks) {
    TempTree tree;
    tree.File("f/file.bms", "x");
    tree.File("f/.hidden");
    tree.Folder("f/sub");
    tree.Link("f/to-sub", "sub");
    tree.Link("f/to-file", "file.bms");
    tree.Link("f/broken", "nowhere");
    tree.Link("f/self-loop", "self-loop");
    tree.Fifo("f/fifo");
    const std::map<std::string, EntryKind> expected = {
        {"file.bms", EntryKind::kFile},   {".hidden", EntryKind::kFile},
        {"sub", EntryKind::kFolder},      {"to-sub", EntryKind::kFolder},
        {"to-file", EntryKind::kFile},    {"broken", EntryKind::kOther},
        {"self-loop", EntryKind::kOther}, {"fifo", EntryKind::kOther},
    };
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(tree.Path("f")).step, Step::kEntered);
    EXPECT_EQ(ListAll(trail), expected);

    // Only what the filter keeps.
    const FolderTrail::Listing files =
        trail.List([](const FolderEntry& entry) { return entry.kind == EntryKind::kFile; });
    EXPECT_EQ(files.entries.size(), 3u);
}

// What entering each name of a folder gives, links to folders on the trail,
// beside it inside the first folder, and outside it included.
TEST(FolderTrail, EntersFoldersOnlyAndNoneAlreadyOnTheTrail) {
    TempTree tree;
    tree.File("f/file.bms", "x");
    tree.Folder("f/sub/in");
    tree.Link("f/to-sub", "sub");
    tree.Link("f/broken", "nowhere");
    tree.Fifo("f/fifo");
    tree.Link("f/sub/up", "..");
    tree.Link("f/sub/self", ".");
    tree.Link("f/sub/side", "../other");
    tree.Folder("f/other");
    tree.Folder("elsewhere");
    tree.Link("f/sub/away", tree.Path("elsewhere"));
    struct Case {
        const char* name;  // below f
        Step step;
        int error;
    } const cases[] = {
        {"sub", Step::kEntered, 0},           {"to-sub", Step::kLinkWithin, 0},
        {"file.bms", Step::kFailed, ENOTDIR}, {"fifo", Step::kFailed, ENOTDIR},
        {"missing", Step::kFailed, ENOENT},   {"broken", Step::kFailed, ENOENT},
        {"sub/up", Step::kAlreadyOnTrail, 0}, {"sub/self", Step::kAlreadyOnTrail, 0},
        {"sub/side", Step::kLinkWithin, 0},   {"sub/in", Step::kEntered, 0},
        {"sub/away", Step::kEntered, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderTrail trail;
        ASSERT_EQ(trail.EnterFirst(tree.Path("f")).step, Step::kEntered);
        const std::string name = c.name;
        const std::size_t slash = name.find('/');
        if (slash != std::string::npos) {
            ASSERT_EQ(trail.Enter(name.substr(0, slash)).step, Step::kEntered);
        }
        const FolderTrail::Entered entered = trail.Enter(name.substr(slash + 1));
        EXPECT_EQ(entered.step, c.step);
        EXPECT_EQ(entered.error, c.error);
        const std::string innermost =
            slash == std::string::npos ? tree.Path("f") : tree.Path("f/" + name.substr(0, slash));
        if (c.step == Step::kEntered) {
            EXPECT_EQ(trail.Path(), tree.Path("f/") + c.name);
            trail.Leave();
        }
        EXPECT_EQ(trail.Path(), innermost);
    }
}

// Links between folders cannot make a walk enter a folder twice, nor lead it
// into the system's own file systems.
TEST(FolderTrail, EntersEachFolderOnceAndNoVirtualFileSystem) {
    TempTree tree;
    tree.Folder("f/a/in");
    tree.Link("f/b/to-a", "../a");
    tree.Link("f/b/to-in", "../a/in");
    tree.Folder("out/x");
    tree.Link("f/c/to-out", "../../out");
    tree.Link("f/c/to-out-too", tree.Path("out"));
    tree.Link("f/proc", "/proc");
    tree.Link("f/sys", "/sys");
    tree.Link("f/dev", "/dev");
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(tree.Path("f")).step, Step::kEntered);
    ASSERT_EQ(trail.Enter("a").step, Step::kEntered);
    ASSERT_EQ(trail.Enter("in").step, Step::kEntered);
    trail.Leave();
    trail.Leave();
    ASSERT_EQ(trail.Enter("b").step, Step::kEntered);
    // Folders inside the first one are entered where they are.
    EXPECT_EQ(trail.Enter("to-a").step, Step::kLinkWithin);
    EXPECT_EQ(trail.Enter("to-in").step, Step::kLinkWithin);
    trail.Leave();
    // One outside, through the first link only.
    ASSERT_EQ(trail.Enter("c").step, Step::kEntered);
    ASSERT_EQ(trail.Enter("to-out").step, Step::kEntered);
    trail.Leave();
    EXPECT_EQ(trail.Enter("to-out-too").step, Step::kAlreadyEntered);
    trail.Leave();
    for (const char* name : {"proc", "sys", "dev"}) {
        EXPECT_EQ(trail.Enter(name).step, Step::kVirtualFileSystem) << name;
        EXPECT_EQ(trail.Path(), tree.Path("f"));
    }
    // Asked for by name, such a folder is listed, but nothing below it entered.
    FolderTrail in_proc;
    ASSERT_EQ(in_proc.EnterFirst("/proc").step, Step::kEntered);
    EXPECT_EQ(in_proc.Enter("self").step, Step::kVirtualFileSystem);
    EXPECT_EQ(in_proc.Enter("1").step, Step::kVirtualFileSystem);
}

TEST(FolderTrail, FirstFolderMissingOrNoFolder) {
    TempTree tree;
    tree.File("file.bms");
    tree.Fifo("fifo");
    struct Case {
        std::string path;
        Step step;
    } const cases[] = {
        {tree.Path("missing"), Step::kMissing},
        {tree.Path("missing/x"), Step::kMissing},
        {tree.Path("file.bms"), Step::kNotAFolder},
        {tree.Path("file.bms/x"), Step::kNotAFolder},
        {tree.Path("fifo"), Step::kNotAFolder},  // and opening it does not wait
        {"/", Step::kEntered},
    };
    for (const Case& c : cases) {
        FolderTrail trail;
        EXPECT_EQ(trail.EnterFirst(c.path).step, c.step) << c.path;
    }
}

// The number of descriptors this process has open.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(FolderTrail, HoldsABoundedNumberOfFoldersOpenAndReopensThemOnTheWayBack) {
    TempTree tree;
    const std::size_t depth = 3 * FolderTrail::kMostOpen;
    std::string relative = "top";
    tree.Folder("top/side");  // a second subfolder at every level
    for (std::size_t i = 0; i < depth; ++i) {
        relative += "/d";
        tree.Folder(relative + "/side");
    }
    const std::size_t before = OpenDescriptors();
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(tree.Path("top")).step, Step::kEntered);
    for (std::size_t i = 0; i < depth; ++i) {
        ASSERT_EQ(trail.Enter("d").step, Step::kEntered) << i;
        ASSERT_LE(OpenDescriptors() - before, FolderTrail::kMostOpen) << i;
    }
    // Back up, entering each level's other subfolder: the folders closed on
    // the way down are opened again.
    for (std::size_t i = depth; i-- > 0;) {
        trail.Leave();
        ASSERT_EQ(trail.Enter("side").step, Step::kEntered) << i;
        EXPECT_TRUE(ListAll(trail).empty());
        trail.Leave();
        ASSERT_LE(OpenDescriptors() - before, FolderTrail::kMostOpen + 1) << i;
    }
    EXPECT_EQ(trail.Path(), tree.Path("top"));
}

// With only a few descriptors left, the trail gives up what it keeps and
// reaches each folder again by its path: every folder is still entered,
// down and back up, and nothing more is held than the system gives.
TEST(FolderTrail, ShortOfDescriptorsItClosesWhatItKeepsAndGoesOn) {
    TempTree tree;
    const std::size_t depth = 3 * FolderTrail::kMostOpen;
    std::string relative = "top";
    tree.Folder("top/side");
    for (std::size_t i = 0; i < depth; ++i) {
        relative += "/d";
        tree.Folder(relative + "/side");
    }
    const int lowest_free = ::open("/dev/null", O_RDONLY);
    ::close(lowest_free);
    const auto open = static_cast<rlim_t>(lowest_free);
    for (const rlim_t spare : {2u, 3u, 5u, 17u}) {
        SCOPED_TRACE(spare);
        FolderTrail trail;
        const ResourceLimit few(RLIMIT_NOFILE, open + spare);
        ASSERT_EQ(trail.EnterFirst(tree.Path("top")).step, Step::kEntered);
        for (std::size_t i = 0; i < depth; ++i) {
            ASSERT_EQ(trail.Enter("d").step, Step::kEntered) << i;
        }
        for (std::size_t i = depth; i-- > 0;) {
            trail.Leave();
            ASSERT_EQ(trail.Enter("side").step, Step::kEntered) << i;
            EXPECT_TRUE(ListAll(trail).empty());
            trail.Leave();
        }
        EXPECT_EQ(trail.Path(), tree.Path("top"));
    }
    // With none left at all, the shortage is the caller's to report.
    FolderTrail trail;
    const ResourceLimit none(RLIMIT_NOFILE, open);
    const FolderTrail::Entered entered = trail.EnterFirst(tree.Path("top"));
    EXPECT_EQ(entered.step, Step::kFailed);
    EXPECT_EQ(entered.error, EMFILE);
    EXPECT_TRUE(IsResourceShortage(entered.error));
}

TEST(FolderTrail, AClosedFolderThatWasReplacedIsNotTakenForTheOldOne) {
    TempTree tree;
    std::string relative = "top";
    for (std::size_t i = 0; i < FolderTrail::kMostOpen + 4; ++i) {
        relative += "/d";
        tree.Folder(relative);
    }
    FolderTrail trail;
    ASSERT_EQ(trail.EnterFirst(tree.Path("top")).step, Step::kEntered);
    for (std::size_t i = 0; i < FolderTrail::kMostOpen + 4; ++i) {
        ASSERT_EQ(trail.Enter("d").step, Step::kEntered);
    }
    // The second level, long closed, is swapped for another folder.
    std::filesystem::rename(tree.Path("top/d"), tree.Path("top/moved"));
    tree.Folder("top/d/d/d");
    for (std::size_t i = 0; i < FolderTrail::kMostOpen + 2; ++i) {
        trail.Leave();
    }
    EXPECT_EQ(trail.Path(), tree.Path("top/d/d"));
    const FolderTrail::Entered entered = trail.Enter("d");
    EXPECT_EQ(entered.step, Step::kFailed);
    EXPECT_EQ(entered.error, ENOENT);
}

TEST(InputFile, ReadsARegularFileAndRefusesAnythingElse) {
    TempTree tree;
    const std::string content = "#TITLE a\r\n#ARTIST b\r\n";
    tree.File("a.bms", content);
    tree.Link("link.bms", "a.bms");
    tree.Folder("folder.bms");
    tree.Fifo("fifo.bms");  // opening it for reading must not wait for a writer
    tree.Link("broken.bms", "nowhere");
    {
        InputFile file(tree.Path("a.bms"), "a.bms");
        EXPECT_EQ(ReadAll(file), content);
        InputFile linked(tree.Path("link.bms"), "link.bms");
        EXPECT_EQ(ReadAll(linked), content);
    }
    struct Case {
        const char* name;
        Cause cause;
    } const cases[] = {
        {"missing.bms", Cause::kFileNotFound}, {"broken.bms", Cause::kFileNotFound},
        {"a.bms/x", Cause::kBadPath},  // through a regular file
        {"folder.bms", Cause::kAccessDenied},  {"fifo.bms", Cause::kAccessDenied},
    };
    for (const Case& c : cases) {
        const std::string path = tree.Path(c.name);
        try {
            InputFile file(path, path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause) << c.name;
            EXPECT_EQ(error.path(), path);
        }
    }
}

// No temporary file is left behind in `folder`.
void ExpectOnly(const std::string& folder, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(NamesIn(folder), names);
}

TEST(WriteFileAtomically, ReplacesTheTargetOnlyWhenTheWriteSucceeds) {
    TempTree tree;
    const std::string path = tree.File("out/page.html", "old page");
    ::chmod(path.c_str(), 0640);

    WriteFileAtomically(path, "new page\r\n");
    EXPECT_EQ(ReadWholeFile(path), "new page\r\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    WriteFileAtomically(tree.Path("out/fresh.html"), "fresh");
    EXPECT_EQ(ReadWholeFile(tree.Path("out/fresh.html")), "fresh");

    // A write that fails part way (the file size limit stands in for a full
    // disk) leaves the old page and no temporary file.
    {
        const ResourceLimit small_files(RLIMIT_FSIZE, 4);
        EXPECT_EQ(CauseOf([&] { WriteFileAtomically(path, "a page too long"); }),
                  Cause::kGeneric);  // EFBIG
    }
    EXPECT_EQ(ReadWholeFile(path), "new page\r\n");
    ExpectOnly(tree.Path("out"), {"page.html", "fresh.html"});

    // Failures before anything is written, each with its cause.
    tree.Folder("out/folder.html");
    struct Case {
        std::string path;
        Cause cause;
    } const cases[] = {
        {tree.Path("missing/page.html"), Cause::kFileNotFound},
        {path + "/page.html", Cause::kBadPath},
        {tree.Path("out/folder.html"), Cause::kAccessDenied},
        {tree.Path("out/"), Cause::kAccessDenied},
        {"/dev/full", Cause::kDiskFull},  // a device is written in place
    };
    for (const Case& c : cases) {
        try {
            WriteFileAtomically(c.path, "page");
            ADD_FAILURE() << c.path << " written";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), c.cause) << c.path;
            EXPECT_EQ(error.path(), c.path);
        }
    }
    ExpectOnly(tree.Path("out"), {"page.html", "fresh.html", "folder.html"});
    EXPECT_FALSE(std::filesystem::exists(tree.Path("missing")));
}

TEST(WriteFileAtomically, KeepsLinksAndWritesIntoPipes) {
    TempTree tree;
    // A link to the page: the page is replaced, the link stays a link.
    tree.File("pages/page.html", "old");
    const std::string link = tree.Link("out/link.html", "../pages/page.html");
    WriteFileAtomically(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(tree.Path("pages/page.html")), "new");
    ExpectOnly(tree.Path("pages"), {"page.html"});

    // A link to nothing yet: the file it names is made, as "> link" makes
    // it, and the link stays a link.
    const std::string dangling = tree.Link("out/dangling.html", "../pages/new.html");
    WriteFileAtomically(dangling, "made");
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadWholeFile(tree.Path("pages/new.html")), "made");
    ExpectOnly(tree.Path("pages"), {"new.html", "page.html"});
    // Links in a loop lead nowhere: a bad path, and nothing written.
    tree.Link("out/loop-a", "loop-b");
    const std::string loop = tree.Link("out/loop-b", "loop-a");
    EXPECT_EQ(CauseOf([&] { WriteFileAtomically(loop, "lost"); }), Cause::kBadPath);
    EXPECT_TRUE(std::filesystem::is_symlink(loop));

    // A FIFO (as /dev/stdout may be) is written in place, never replaced.
    const std::string fifo = tree.Fifo("out/fifo");
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteFileAtomically(fifo, "through the pipe");
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Several files written as one: all of them, links kept, or, where any
// cannot be written, none.
TEST(WriteFilesAtomically, WritesAllOrNone) {
    TempTree tree;
    const std::string a = tree.File("out/a.json", "old a");
    const std::string b = tree.File("out/b.json", "old b");
    tree.File("pages/c.html", "old c");
    const std::string c = tree.Link("out/c.html", "../pages/c.html");

    WriteFilesAtomically({{a, "new a"}, {b, "new b"}, {c, "new c"}});
    EXPECT_EQ(ReadWholeFile(a), "new a");
    EXPECT_EQ(ReadWholeFile(b), "new b");
    EXPECT_EQ(ReadWholeFile(tree.Path("pages/c.html")), "new c");
    EXPECT_TRUE(std::filesystem::is_symlink(c));

    // The last file cannot be written: the first two stay as they were.
    const std::string cases[] = {"/dev/full", tree.Path("missing/c.html"), tree.Path("out/folder")};
    tree.Folder("out/folder");
    for (const std::string& last : cases) {
        SCOPED_TRACE(last);
        EXPECT_THROW(WriteFilesAtomically({{a, "newer a"}, {b, "newer b"}, {last, "c"}}),
                     FileError);
        EXPECT_EQ(ReadWholeFile(a), "new a");
        EXPECT_EQ(ReadWholeFile(b), "new b");
        ExpectOnly(tree.Path("out"), {"a.json", "b.json", "c.html", "folder"});
    }
}

}  // namespace
}  // namespace korvel::fs
