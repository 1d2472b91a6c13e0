// The one place that knows native file names and paths.
//
// Everything outside this layer shows files by texts (Shift_JIS, see
// text/cp932_codec.h) and opens them by native paths, never by mapping a text
// back: two names can share one text. A folder the user names is taken as
// the native string given (FolderPath); a scan walks folders with FolderTrail
// and gets their names as native strings, and NameToText turns a name into
// its text. The Linux side is in posix/, the Windows side in win32/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "text/byte_source.h"
#include "text/sjis_text.h"

namespace korvel::fs {

#ifdef _WIN32
using NativeString = std::wstring;
inline constexpr char kSeparator = '\\';
// The other system's separator, taken as kSeparator in lists written there.
inline constexpr char kForeignSeparator = '/';
#else
using NativeString = std::string;
inline constexpr char kSeparator = '/';
inline constexpr char kForeignSeparator = '\\';
#endif
using NativeChar = NativeString::value_type;
inline constexpr NativeChar kNativeSeparator = static_cast<NativeChar>(kSeparator);

// What a listed name is, after following links. A broken link, FIFO, socket
// or device is kOther: neither listed as a file nor entered.
enum class EntryKind { kFile, kFolder, kOther };

// Identity of a folder on disk (device and inode; on Windows volume serial
// number and file index), to tell when a link leads to a folder a walk has
// entered already.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId& a, const FolderId& b) {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const FolderId& a, const FolderId& b) { return !(a == b); }
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept {
        return static_cast<std::size_t>(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};

// What a file is on disk, to tell whether it changed since it was read: on
// Linux the device, the inode, the size and the modification and change
// times in nanoseconds; on Windows the volume serial number, the file index,
// the size and the last write time (in nanoseconds, from 1970).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;  // 0 on Windows
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

// The identity of the regular file at `path`, links followed; nothing when
// it cannot be looked at or is no regular file.
std::optional<FileIdentity> IdentityOf(const NativeString& path);

// True when the identity of a file on the file system of the file at `path`
// changes whenever its bytes do; false where the change time is not kept (a
// vfat or FUSE mount, see posix/change_time.h), or the file system cannot be
// told. On Windows, always: the identity there has no change time, only the
// last write time, which NTFS and FAT alike keep.
bool ChangeTimeIsKept(const NativeString& path);

// The time now, in the clock of FileIdentity's times.
std::int64_t FileClockNow();

// True when every byte of the regular file at `path` is in the system's page
// cache, so that reading it waits for no disk; false when that cannot be
// told (on Windows, always).
bool IsInPageCache(const NativeString& path);

// True when the process may open many more files at once than its standard
// streams and a few folders: a file read beside a walk then leaves the walk
// enough. On Windows, always.
bool HasDescriptorsToSpare();

struct FolderEntry {
    NativeString name;
    EntryKind kind = EntryKind::kOther;
    // Of a file, where the listing was asked for identities and the system
    // told it.
    std::optional<FileIdentity> identity;
};

// The system's own words for error number `error` (errno, or GetLastError on
// Windows), in English, for logs and diagnostics.
std::string OsErrorText(int error);

// The folders of a depth-first walk, from the folder it started at down to the
// one it is in. A folder is listed whole at once, so the walk can sort it and
// go below it while nothing of the listing stays open. At most kMostOpen
// folders are held open, to enter their subfolders quickly; one closed on the
// way down is reopened by its path when the walk comes back to it, and must
// still be the same folder. So a tree of any depth is walked with a bounded
// number of descriptors. When the system has no descriptor (or memory) left
// for a folder, the trail closes every folder it keeps, takes the folder by
// its path once more and from then on keeps fewer open; only when that fails
// too is the shortage the caller's (IsResourceShortage).
//
// Each folder is entered at most once per trail, wherever the link that leads
// to it stands, so links between folders cannot multiply a walk; and no folder
// of a virtual file system (proc, sysfs, devtmpfs, cgroup and the like) is
// entered from another folder.
class FolderTrail {
public:
    static constexpr std::size_t kMostOpen = 32;

    enum class Step {
        kEntered,            // the folder is now the innermost one
        kMissing,            // nothing is there (first folder only)
        kNotAFolder,         // something else is there (first folder only)
        kFailed,             // it could not be opened; the error number is given
        kAlreadyOnTrail,     // it is a folder the trail holds: a link leads back
        kAlreadyEntered,     // the trail entered it before, by another path
        kLinkWithin,         // a link to a folder inside the first folder, walked at its place
        kVirtualFileSystem,  // it belongs to the system's view of itself
    };

    FolderTrail();
    ~FolderTrail();
    FolderTrail(const FolderTrail&) = delete;
    FolderTrail& operator=(const FolderTrail&) = delete;

    // How entering a folder went.
    struct Entered {
        Step step = Step::kEntered;
        int error = 0;  // the error number behind kMissing, kNotAFolder, kFailed
    };

    // A folder's listing.
    struct Listing {
        std::vector<FolderEntry> entries;
        // 0 when the listing is whole; else the error number that ended it
        // part way, the entries listed before then standing.
        int error = 0;
    };

    // Enters the walk's first folder, native path `path`; the trail must be
    // empty.
    Entered EnterFirst(const NativeString& path);

    // Enters folder `name` of the innermost folder, following a link to a
    // folder outside the first one; a link to a folder inside it is not
    // followed (kLinkWithin): that folder is entered at its own place, so
    // that it is met where it is, and at most once.
    Entered Enter(const NativeString& name);

    // Leaves the innermost folder for the one above it.
    void Leave();

    // Lists the innermost folder: each entry but "." and ".." that `wanted`
    // keeps, in the order the file system returns them; with
    // `file_identities`, each file kept with its identity.
    Listing List(const std::function<bool(const FolderEntry&)>& wanted,
                 bool file_identities = false);

    // The native path of the innermost folder.
    const NativeString& Path() const { return m_path; }

private:
    struct Level;  // a folder on the trail: where its name is in m_path, its identity
    class Side;    // the system's side: what it keeps open, the calls that open and list

    // Puts the folder the side opened last on the trail, its name starting
    // at `name_begin` in m_path.
    void Push(std::size_t name_begin, const FolderId& id);
    bool Holds(const FolderId& id) const;

    NativeString m_path;
    std::vector<Level> m_levels;
    // Every folder entered, on the trail or left.
    std::unordered_set<FolderId, FolderIdHash> m_entered;
    std::unique_ptr<Side> m_side;
};

// True when system error number `error` (errno, or GetLastError on Windows)
// says the system ran out of descriptors or memory: nothing about the file it
// was met on.
bool IsResourceShortage(int error);

// The text of one native name (see cp932::FromNativeName).
Text NameToText(const NativeString& name);

// The text of a native path, converted name by name.
Text PathToText(const NativeString& path);

// `folder` as an absolute path, a relative one taken against the working
// folder, lexically normalized: no ".", "..", doubled or trailing separators;
// a root stays reachable ("/", "C:\"). An empty `folder` stays empty.
// Throws FileError (bad path, naming the text of `folder`) when `folder` is
// relative and the working folder is gone (deleted while the program was in it).
NativeString AbsoluteFolder(const NativeString& folder);

// A folder the user named (a search folder), in each form the program needs.
struct FolderPath {
    Text typed;           // as the user gave it: what a message about it names
    NativeString native;  // absolute, normalized: the folder opened
    Text text;            // the text of `native`: headings, relative paths
};

// The FolderPath of native path `given`, whose text as the user typed it is
// `typed`. An empty `given` names no folder: every form is empty. Throws
// FileError naming `typed` as AbsoluteFolder does.
FolderPath ResolveFolder(const NativeString& given, Text typed);

// A regular file open for reading; closed when destroyed.
class InputFile : public ByteSource {
public:
    // What opening does where the path leads to no regular file of a real
    // file system: a folder, FIFO, socket or device, or a file of a virtual
    // file system (proc, sysfs and the like, see FolderTrail), which may be
    // read for ever.
    enum class NoFile {
        kFails,     // throws FileError
        kPassOver,  // opens nothing: IsContent is false and it reads as empty
    };

    // Opens native path `path`; `shown` is the path a FileError names. Throws
    // FileError when it cannot be opened, or, with NoFile::kFails, when it is
    // no regular file of a real file system.
    InputFile(const NativeString& path, const Text& shown, NoFile no_file = NoFile::kFails);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the file.
    // Throws FileError on a read error.
    std::size_t Read(char* buffer, std::size_t size) override;

    // The identity of the file opened; nothing when the system cannot tell.
    std::optional<FileIdentity> Identity() const;

    // False where the path was passed over (NoFile::kPassOver).
    bool IsContent() const { return m_handle != -1; }

private:
    void Open(const NativeString& path, NoFile no_file);
    Text m_shown;
    std::intptr_t m_handle = -1;  // a file descriptor, or a HANDLE on Windows
};

}  // namespace korvel::fs
