// The one place that knows native file names and paths.
//
// Everything outside this layer names files by texts (Shift_JIS, see
// cp932_codec.h). A scan walks folders with FolderTrail and gets their names as
// native strings; NameToText turns a name into its text. Whatever the scan
// found is opened again by the native path it was found at, never by mapping
// its text back: two names can share one text. ToNativePath maps texts the
// user typed. The Linux side is file_system_posix.cpp, folder_trail_posix.cpp
// and file_writing_posix.cpp; the Windows side stands beside them with the
// same names ending in _win32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sjis_text.h"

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

// Identity of a folder on disk, to tell when a link leads back into a folder
// that is already being scanned.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId& a, const FolderId& b) {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const FolderId& a, const FolderId& b) { return !(a == b); }
};

struct FolderEntry {
    NativeString name;
    EntryKind kind = EntryKind::kOther;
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
// number of descriptors.
class FolderTrail {
public:
    static constexpr std::size_t kMostOpen = 32;

    enum class Step {
        kEntered,         // the folder is now the innermost one
        kMissing,         // nothing is there (first folder only)
        kNotAFolder,      // something else is there (first folder only)
        kFailed,          // it could not be opened; the error number is given
        kAlreadyOnTrail,  // it is a folder the trail holds: a link leads back
    };

    FolderTrail();
    ~FolderTrail();
    FolderTrail(const FolderTrail&) = delete;
    FolderTrail& operator=(const FolderTrail&) = delete;

    // Enters the walk's first folder, native path `path`; the trail must be
    // empty. On kFailed, `error` holds the error number.
    Step EnterFirst(const NativeString& path, int& error);

    // Enters folder `name` of the innermost folder, following a link. On
    // kFailed, `error` holds the error number.
    Step Enter(const NativeString& name, int& error);

    // Leaves the innermost folder for the one above it.
    void Leave();

    // Lists the innermost folder into `entries`: each entry but "." and ".."
    // that `wanted` keeps, in the order the file system returns them. False,
    // with `error` set, when the listing fails part way; the entries listed
    // before then stand.
    bool List(const std::function<bool(const FolderEntry&)>& wanted,
              std::vector<FolderEntry>& entries, int& error);

    // The native path of the innermost folder.
    const NativeString& Path() const { return path_; }
    // How many folders the trail holds.
    std::size_t Depth() const;

private:
    struct State;  // the system's side: levels, open handles
    NativeString path_;
    std::unique_ptr<State> state_;
};

// The text of one native name (see cp932::FromNativeName).
Text NameToText(const NativeString& name);

// The text of a native path, converted name by name.
Text PathToText(const NativeString& path);

// `folder` as an absolute text path, a relative one taken against the working
// folder, lexically normalized: no ".", "..", doubled or trailing separators;
// a root stays reachable ("/", "C:\"). An empty `folder` stays empty.
Text AbsoluteFolderText(TextView folder);

// The native form of text path `path`, for texts the user typed: name by name,
// the UTF-8 form of a name where that exists on disk, else its raw bytes.
NativeString ToNativePath(const Text& path);

// True where `rest` begins with a full path: at a root of this system.
bool StartsFullPath(TextView rest);

// Where bytes for the line reader come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `buffer`; 0 at the end. Throws FileError.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// A regular file open for reading; closed when destroyed.
class InputFile : public ByteSource {
public:
    // Opens native path `path`; `shown` is the path a FileError names. Throws
    // FileError when it cannot be opened, is a folder or is not a regular file.
    InputFile(const NativeString& path, const Text& shown);
    // Opens text path `path` as ToNativePath maps it.
    explicit InputFile(const Text& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the file.
    // Throws FileError on a read error.
    std::size_t Read(char* buffer, std::size_t size) override;

private:
    void Open(const NativeString& path);
    Text shown_;
    std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE on Windows
};

// Writes `data` to native path `path` through a temporary file in the same
// folder, renamed over `path` when complete, so a failed write leaves an
// existing file as it was and no temporary file behind. A link is kept and the
// file it leads to replaced; an existing device, FIFO or socket (/dev/stdout,
// a pipe) is written in place, never replaced. Throws FileError (path
// converted by PathToText).
void WriteFileAtomically(const NativeString& path, TextView data);

// Creates or truncates `path` and writes `data` unchanged. Throws FileError.
void WriteFile(const NativeString& path, TextView data);

}  // namespace korvel::fs
