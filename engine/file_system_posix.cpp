// The Linux side of the file-system layer: listing folders, names and paths,
// reading files.
//
// Paths of any length work: folders below an open folder are always opened
// relative to it, and other paths through posix::OpenNative.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cp932_codec.h"
#include "file_error.h"
#include "file_system.h"
#include "posix_fd.h"

namespace korvel::fs {
namespace {

using posix::kPassThroughFlags;
using posix::OpenNative;
using posix::SplitNames;
using posix::UniqueFd;

// The kind of `name` in folder `folder_fd`, links followed.
EntryKind KindAt(int folder_fd, const char* name) {
    struct stat info;
    if (::fstatat(folder_fd, name, &info, 0) != 0) {
        return EntryKind::kOther;  // a broken link, or gone since it was listed
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::kFolder;
    }
    return S_ISREG(info.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

struct Folder::Handle {
    explicit Handle(DIR* opened) : dir(opened) {}
    ~Handle() { ::closedir(dir); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    DIR* dir;
};

Folder::Folder(std::unique_ptr<Handle> handle, FolderId id) : handle_(std::move(handle)), id_(id) {}

Folder::~Folder() = default;

namespace {

struct ListedFolder {
    DIR* dir;
    FolderId id;
};

// Takes over `fd` of an open folder for listing; nullopt (fd closed) when it
// is no folder or cannot be listed.
std::optional<ListedFolder> ListFd(int fd) {
    UniqueFd owned(fd);
    if (!owned.valid()) {
        return std::nullopt;
    }
    struct stat info;
    if (::fstat(owned.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(owned.get());
    if (dir == nullptr) {
        return std::nullopt;
    }
    owned.Release();
    return ListedFolder{dir, FolderId{static_cast<std::uint64_t>(info.st_dev),
                                      static_cast<std::uint64_t>(info.st_ino)}};
}

}  // namespace

std::unique_ptr<Folder> Folder::Open(const Text& path) {
    if (path.empty()) {
        return nullptr;
    }
    const auto listed = ListFd(OpenNative(ToNativePath(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed) {
        return nullptr;
    }
    return std::unique_ptr<Folder>(new Folder(std::make_unique<Handle>(listed->dir), listed->id));
}

std::unique_ptr<Folder> Folder::OpenSubfolder(const NativeString& name) const {
    const auto listed =
        ListFd(::openat(::dirfd(handle_->dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed) {
        return nullptr;
    }
    return std::unique_ptr<Folder>(new Folder(std::make_unique<Handle>(listed->dir), listed->id));
}

bool Folder::Next(FolderEntry& entry) {
    for (;;) {
        errno = 0;
        const struct dirent* listed = ::readdir(handle_->dir);
        if (listed == nullptr) {
            return false;  // the end, or a failed listing: what came before stands
        }
        const char* name = listed->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        entry.name.assign(name);
        switch (listed->d_type) {
            case DT_DIR:
                entry.kind = EntryKind::kFolder;
                break;
            case DT_REG:
                entry.kind = EntryKind::kFile;
                break;
            case DT_LNK:
            case DT_UNKNOWN:
                entry.kind = KindAt(::dirfd(handle_->dir), name);
                break;
            default:
                entry.kind = EntryKind::kOther;
                break;
        }
        return true;
    }
}

Text NameToText(const NativeString& name) {
    return cp932::FromNativeName(name);
}

Text PathToText(const NativeString& path) {
    // A path that is UTF-8 throughout converts as a whole, as "/" stays "/";
    // otherwise each name is taken on its own (one raw Shift_JIS name among
    // UTF-8 ones).
    if (std::optional<Text> whole = cp932::FromUtf8(path)) {
        return std::move(*whole);
    }
    Text text;
    text.reserve(path.size());
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find(kSeparator, begin);
        text += cp932::FromNativeName(std::string_view(path).substr(
            begin, end == NativeString::npos ? NativeString::npos : end - begin));
        if (end == NativeString::npos) {
            return text;
        }
        text += kSeparator;
        begin = end + 1;
    }
}

namespace {

// The working folder, natively; empty when it cannot be told.
NativeString WorkingFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE) {
            return NativeString();
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

Text AbsoluteFolderText(TextView folder) {
    if (folder.empty()) {
        return Text();
    }
    // "/" is never the second byte of a Shift_JIS character, so the text splits
    // into names byte by byte.
    Text joined;
    if (folder.front() != kSeparator) {
        joined = PathToText(WorkingFolder());
        joined += kSeparator;
    }
    joined.append(folder.data(), folder.size());

    const bool absolute = joined.front() == kSeparator;
    std::vector<std::string_view> kept;
    for (const std::string_view name : SplitNames(joined)) {
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) {
                continue;  // ".." of the root is the root
            }
        }
        kept.push_back(name);
    }
    Text normalized;
    normalized.reserve(joined.size());
    for (const std::string_view name : kept) {
        if (absolute || !normalized.empty()) {
            normalized += kSeparator;
        }
        normalized.append(name.data(), name.size());
    }
    if (normalized.empty()) {
        normalized = absolute ? Text(1, kSeparator) : Text(".");
    }
    return normalized;
}

NativeString ToNativePath(const Text& path) {
    // Fast path: the whole path in UTF-8, when every name has that form and it
    // is on disk (then each name's UTF-8 form is the one on disk).
    const std::optional<std::string> whole = cp932::ToUtf8Exact(path);
    if (whole) {
        if (*whole == path) {
            return path;  // ASCII: one form only
        }
        struct stat info;
        if (::lstat(whole->c_str(), &info) == 0) {
            return *whole;
        }
    }

    // Name by name: the UTF-8 form where it is on disk in the folder reached so
    // far, else the raw bytes.
    struct Piece {
        std::string_view raw;
        std::optional<std::string> utf8;  // set only where it differs from raw
    };
    std::vector<Piece> pieces;
    std::size_t last_choice = 0;  // one past the last name with two forms
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find(kSeparator, begin);
        const std::string_view raw =
            std::string_view(path).substr(begin, end == Text::npos ? Text::npos : end - begin);
        Piece piece{raw, std::nullopt};
        if (!raw.empty() && raw != "." && raw != "..") {
            std::optional<std::string> utf8 = cp932::ToUtf8Exact(raw);
            if (utf8 && *utf8 != raw) {
                piece.utf8 = std::move(utf8);
                last_choice = pieces.size() + 1;
            }
        }
        pieces.push_back(std::move(piece));
        if (end == Text::npos) {
            break;
        }
        begin = end + 1;
    }

    if (last_choice == 0) {
        return path;  // no name has a second form
    }
    NativeString native;
    native.reserve(path.size() + path.size() / 2);
    UniqueFd folder(
        ::open(!path.empty() && path.front() == kSeparator ? "/" : ".", kPassThroughFlags));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        std::string_view chosen = piece.raw;
        if (piece.utf8 && folder.valid()) {
            struct stat info;
            if (::fstatat(folder.get(), piece.utf8->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                chosen = *piece.utf8;
            }
        }
        if (i > 0) {
            native += kSeparator;
        }
        native.append(chosen.data(), chosen.size());
        if (folder.valid() && i + 1 < last_choice && !chosen.empty()) {
            const std::string name(chosen);
            folder = UniqueFd(::openat(folder.get(), name.c_str(), kPassThroughFlags));
        }
    }
    return native;
}

namespace {

// Opens text path `path` as ToNativePath would map it. Names are mostly on
// disk in their UTF-8 form, so that form is opened first and the opening
// itself tells whether it is there; only a path it misses is mapped name by
// name.
int OpenTextPath(const Text& path, int flags) {
    if (const std::optional<std::string> whole = cp932::ToUtf8Exact(path)) {
        const int fd = OpenNative(*whole, flags);
        if (fd >= 0 || *whole == path || (errno != ENOENT && errno != ENOTDIR)) {
            return fd;
        }
    }
    return OpenNative(ToNativePath(path), flags);
}

}  // namespace

InputFile::InputFile(const Text& path) : path_(path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. It changes nothing for a regular file, the only kind kept.
    UniqueFd fd(OpenTextPath(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        throw FileError::FromErrno(errno, path);
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError::FromErrno(errno, path);
    }
    if (!S_ISREG(info.st_mode)) {
        // A folder, FIFO, socket or device is nothing a chart or list is read from.
        throw FileError::FromErrno(EISDIR, path);
    }
    handle_ = fd.Release();
}

InputFile::~InputFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw FileError::FromErrno(errno, path_);
        }
    }
}

}  // namespace korvel::fs
