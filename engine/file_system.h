// The one place that knows native file names and paths.
//
// Everything outside this layer names files by texts (Shift_JIS, see
// cp932_codec.h). A folder is listed through Folder, names come back as native
// strings and become texts through NameToText; a text path becomes its native
// form again in ToNativePath, so every name listed here can be opened. The
// Linux side is file_system_posix.cpp; a Windows side would stand beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sjis_text.h"

namespace korvel::fs {

#ifdef _WIN32
using NativeString = std::wstring;
inline constexpr char kSeparator = '\\';
#else
using NativeString = std::string;
inline constexpr char kSeparator = '/';
#endif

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

// An open folder, listed in the order the file system returns its entries
// (hidden ones included, "." and ".." left out, nothing sorted).
class Folder {
public:
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens the folder named by text path `path`; nullptr when it cannot be
    // opened or is no folder.
    static std::unique_ptr<Folder> Open(const Text& path);

    // Opens subfolder `name` of this folder (links followed); nullptr when it
    // cannot be opened. Works whatever the length of the full path.
    std::unique_ptr<Folder> OpenSubfolder(const NativeString& name) const;

    FolderId id() const { return id_; }

    // The next entry into `entry`; false at the end of the listing or when the
    // listing fails part way (what was listed before stands).
    bool Next(FolderEntry& entry);

private:
    struct Handle;
    Folder(std::unique_ptr<Handle> handle, FolderId id);
    std::unique_ptr<Handle> handle_;
    FolderId id_;
};

// The text of one native name (see cp932::FromNativeName).
Text NameToText(const NativeString& name);

// The text of a native path, converted name by name.
Text PathToText(const NativeString& path);

// `folder` as an absolute text path, a relative one taken against the working
// folder, lexically normalized: no ".", "..", doubled or trailing separators;
// the root stays the root ("/"). An empty `folder` stays empty.
Text AbsoluteFolderText(TextView folder);

// The native form of text path `path`, name by name: the UTF-8 form of a name
// where that exists on disk, else its raw bytes.
NativeString ToNativePath(const Text& path);

// A file open for reading; closed when destroyed.
class InputFile {
public:
    // Opens `path` (a text path); throws FileError with `path` when it cannot
    // be opened, is a folder or is not a regular file.
    explicit InputFile(const Text& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the file.
    // Throws FileError on a read error.
    std::size_t Read(char* buffer, std::size_t size);

private:
    Text path_;
    std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE on Windows
};

// Writes `data` to native path `path` through a temporary file in the same
// folder, renamed over `path` when complete, so a failed write leaves an
// existing file as it was. A link is kept and the file it leads to replaced;
// an existing device, FIFO or socket (/dev/stdout, a pipe) is written in place,
// never replaced. Throws FileError (path converted by PathToText).
void WriteFileAtomically(const NativeString& path, TextView data);

// Creates or truncates `path` and writes `data` unchanged. Throws FileError.
void WriteFile(const NativeString& path, TextView data);

}  // namespace korvel::fs
