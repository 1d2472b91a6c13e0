// The Linux side of the file-system layer.
//
// Paths of any length work: a path the kernel refuses as too long is opened
// name by name with openat, and folders below an open folder are always opened
// relative to it.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cp932_codec.h"
#include "file_error.h"
#include "file_system.h"

namespace korvel::fs {
namespace {

#ifdef O_PATH
// Folders passed through on the way to a name need no read permission.
constexpr int kPassThroughFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kPassThroughFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Owns a file descriptor; close() keeps errno, so a failure's cause survives
// the clean-up.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset() {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

// The names of `path` between its separators; empty names (doubled or
// trailing separators) are left out.
std::vector<std::string_view> SplitNames(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find(kSeparator, begin);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > begin) {
            names.push_back(path.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return names;
}

// Opens `path` name by name, for paths the kernel refuses as a whole.
int OpenByWalking(const NativeString& path, int flags, mode_t mode) {
    const bool absolute = !path.empty() && path.front() == kSeparator;
    UniqueFd folder(::open(absolute ? "/" : ".", kPassThroughFlags));
    if (!folder.valid()) {
        return -1;
    }
    const std::vector<std::string_view> names = SplitNames(path);
    if (names.empty()) {
        return ::openat(folder.get(), ".", flags, mode);
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const std::string name(names[i]);
        UniqueFd next(::openat(folder.get(), name.c_str(), kPassThroughFlags));
        if (!next.valid()) {
            return -1;
        }
        folder = std::move(next);
    }
    const std::string last(names.back());
    return ::openat(folder.get(), last.c_str(), flags, mode);
}

// open(2) for a native path of any length.
int OpenNative(const NativeString& path, int flags, mode_t mode = 0) {
    if (path.size() < PATH_MAX) {
        const int fd = ::open(path.c_str(), flags, mode);
        if (fd >= 0 || errno != ENAMETOOLONG) {
            return fd;
        }
    }
    return OpenByWalking(path, flags, mode);
}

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

// Writes all of `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, TextView data) {
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

[[noreturn]] void ThrowWriteError(int error, const NativeString& path) {
    throw FileError::FromErrno(error, PathToText(path));
}

// Writes `data` to what `fd` refers to and closes it; throws on failure.
void WriteAndClose(UniqueFd fd, TextView data, const NativeString& path) {
    if (!WriteAll(fd.get(), data)) {
        ThrowWriteError(errno, path);
    }
    if (::close(fd.Release()) != 0) {
        ThrowWriteError(errno, path);
    }
}

// Splits a native file path into its folder (where a temporary file can go)
// and its last name.
std::pair<NativeString, NativeString> SplitFolderAndName(const NativeString& path) {
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == NativeString::npos) {
        return {".", path};
    }
    NativeString folder = path.substr(0, slash);
    if (folder.empty()) {
        folder = "/";
    }
    return {folder, path.substr(slash + 1)};
}

// The target of link `name` in `folder_fd`; false with errno set on failure.
bool ReadLink(int folder_fd, const std::string& name, std::string& target) {
    target.assign(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder_fd, name.c_str(), target.data(), target.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            if (target.empty()) {
                errno = ENOENT;
                return false;
            }
            return true;
        }
        target.resize(target.size() * 2);
    }
}

std::atomic<unsigned> g_temp_counter{0};

// Creates a new, empty temporary file in `folder_fd`; its name into `name`.
UniqueFd CreateTempFile(int folder_fd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".korvel-" + std::to_string(::getpid()) + "-" +
               std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
        UniqueFd fd(
            ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid() || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

// Writes `data` over `path`; failures name `reported`, the path the caller
// gave, when a link led on to `path`.
void WriteAtomically(const NativeString& path, TextView data, int links_left,
                     const NativeString& reported) {
    const auto [folder, name] = SplitFolderAndName(path);
    if (name.empty()) {
        ThrowWriteError(path.empty() ? ENOENT : EISDIR, reported);
    }
    const UniqueFd folder_fd(OpenNative(folder, kPassThroughFlags));
    if (!folder_fd.valid()) {
        ThrowWriteError(errno, reported);
    }

    struct stat target;
    const bool exists = ::fstatat(folder_fd.get(), name.c_str(), &target, 0) == 0;
    if (exists) {
        if (S_ISDIR(target.st_mode)) {
            ThrowWriteError(EISDIR, reported);
        }
        if (!S_ISREG(target.st_mode)) {
            // A device, FIFO or socket (/dev/stdout, a pipe) cannot be
            // replaced without destroying it; it is written in place.
            UniqueFd fd(::openat(folder_fd.get(), name.c_str(), O_WRONLY | O_CLOEXEC));
            if (!fd.valid()) {
                ThrowWriteError(errno, reported);
            }
            WriteAndClose(std::move(fd), data, reported);
            return;
        }
        struct stat link;
        if (::fstatat(folder_fd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            // Replace the file the link leads to, and keep the link.
            if (links_left == 0) {
                ThrowWriteError(ELOOP, reported);
            }
            std::string target_path;
            if (!ReadLink(folder_fd.get(), name, target_path)) {
                ThrowWriteError(errno, reported);
            }
            if (target_path.front() != kSeparator) {
                target_path = folder + kSeparator + target_path;
            }
            WriteAtomically(target_path, data, links_left - 1, reported);
            return;
        }
    }

    std::string temp_name;
    UniqueFd temp = CreateTempFile(folder_fd.get(), temp_name);
    if (!temp.valid()) {
        ThrowWriteError(errno, reported);
    }
    const auto fail = [&](int error) {
        temp.Reset();
        ::unlinkat(folder_fd.get(), temp_name.c_str(), 0);
        ThrowWriteError(error, reported);
    };
    if (exists) {
        // The page replaces the file, so it keeps the file's permissions.
        ::fchmod(temp.get(), target.st_mode & 07777);
    }
    if (!WriteAll(temp.get(), data) || ::fsync(temp.get()) != 0) {
        fail(errno);
    }
    if (::close(temp.Release()) != 0) {
        fail(errno);
    }
    if (::renameat(folder_fd.get(), temp_name.c_str(), folder_fd.get(), name.c_str()) != 0) {
        fail(errno);
    }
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

InputFile::InputFile(const Text& path) : path_(path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    UniqueFd fd(OpenNative(ToNativePath(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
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

void WriteFileAtomically(const NativeString& path, TextView data) {
    constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
    WriteAtomically(path, data, kMostLinks, path);
}

void WriteFile(const NativeString& path, TextView data) {
    UniqueFd fd(OpenNative(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        ThrowWriteError(errno, path);
    }
    WriteAndClose(std::move(fd), data, path);
}

}  // namespace korvel::fs
