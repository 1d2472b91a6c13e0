// The Linux side of the file-system layer: names and paths, reading files.
//
// Paths of any length work: they are opened through posix::OpenNative, which
// walks a path name by name where the kernel refuses it whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cp932_codec.h"
#include "file_error.h"
#include "file_system.h"
#include "posix_calls.h"
#include "posix_fd.h"

namespace korvel {

FileError::Cause FileError::CauseFromOsError(int error) {
    switch (error) {
        case ENOENT:
            return Cause::kFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return Cause::kAccessDenied;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
        case ELOOP:
            return Cause::kBadPath;
        case EMFILE:
        case ENFILE:
            return Cause::kTooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
            return Cause::kDiskFull;
        case EIO:
            return Cause::kHardIO;
        case EBUSY:
        case ETXTBSY:
            return Cause::kSharingViolation;
        default:
            return Cause::kGeneric;
    }
}

}  // namespace korvel

namespace korvel::fs {

using posix::Calls;
using posix::kPassThroughFlags;
using posix::OpenNative;
using posix::SplitNames;
using posix::UniqueFd;

std::string OsErrorText(int error) {
    char buffer[256] = {};
    // glibc's strerror_r returns its text, which need not be in `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

bool StartsFullPath(TextView rest) {
    return !rest.empty() && rest.front() == kSeparator;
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

namespace {

// One name of a text path, with the UTF-8 form it may have on disk.
struct PathPiece {
    std::string_view raw;
    std::optional<std::string> utf8;  // set only where it differs from raw
};

// The names of `path`, empty ones kept so the separators come back as they
// were; `last_choice` is one past the last name that has two forms.
std::vector<PathPiece> SplitIntoPieces(const Text& path, std::size_t& last_choice) {
    std::vector<PathPiece> pieces;
    last_choice = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find(kSeparator, begin);
        const std::string_view raw =
            std::string_view(path).substr(begin, end == Text::npos ? Text::npos : end - begin);
        PathPiece piece{raw, std::nullopt};
        if (!raw.empty() && raw != "." && raw != "..") {
            std::optional<std::string> utf8 = cp932::ToUtf8Exact(raw);
            if (utf8 && *utf8 != raw) {
                piece.utf8 = std::move(utf8);
                last_choice = pieces.size() + 1;
            }
        }
        pieces.push_back(std::move(piece));
        if (end == Text::npos) {
            return pieces;
        }
        begin = end + 1;
    }
}

// Joins `pieces`, taking the UTF-8 form of a name where it is on disk in the
// folder reached so far, else the raw bytes. Folders are followed only as far
// as a later name still has a choice.
NativeString ChooseFormsOnDisk(const std::vector<PathPiece>& pieces, bool absolute,
                               std::size_t last_choice, std::size_t size_hint) {
    NativeString native;
    native.reserve(size_hint);
    UniqueFd folder(Calls().open(absolute ? "/" : ".", kPassThroughFlags, 0));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PathPiece& piece = pieces[i];
        std::string_view chosen = piece.raw;
        if (piece.utf8 && folder.valid()) {
            struct stat info;
            if (Calls().fstatat(folder.get(), piece.utf8->c_str(), &info, AT_SYMLINK_NOFOLLOW) ==
                0) {
                chosen = *piece.utf8;
            }
        }
        if (i > 0) {
            native += kSeparator;
        }
        native.append(chosen.data(), chosen.size());
        if (folder.valid() && i + 1 < last_choice && !chosen.empty()) {
            const std::string name(chosen);
            folder = UniqueFd(Calls().openat(folder.get(), name.c_str(), kPassThroughFlags, 0));
        }
    }
    return native;
}

}  // namespace

NativeString ToNativePath(const Text& path) {
    // The whole path in UTF-8, when every name has that form and it is on
    // disk (then each name's UTF-8 form is the one on disk).
    if (const std::optional<std::string> whole = cp932::ToUtf8Exact(path)) {
        if (*whole == path) {
            return path;  // ASCII: one form only
        }
        struct stat info;
        if (Calls().fstatat(AT_FDCWD, whole->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return *whole;
        }
    }
    std::size_t last_choice = 0;
    const std::vector<PathPiece> pieces = SplitIntoPieces(path, last_choice);
    if (last_choice == 0) {
        return path;  // no name has a second form
    }
    const bool absolute = !path.empty() && path.front() == kSeparator;
    return ChooseFormsOnDisk(pieces, absolute, last_choice, path.size() + path.size() / 2);
}

// ---- Reading ---------------------------------------------------------------

InputFile::InputFile(const NativeString& path, const Text& shown) : shown_(shown) {
    Open(path);
}

InputFile::InputFile(const Text& path) : shown_(path) {
    // Names typed by the user are mostly on disk in their UTF-8 form, so that
    // form is tried first and the opening itself tells whether it is there;
    // only a path it misses is mapped name by name.
    if (const std::optional<std::string> whole = cp932::ToUtf8Exact(path)) {
        if (*whole == path) {
            Open(path);
            return;
        }
        try {
            Open(*whole);
            return;
        } catch (const FileError& error) {
            if (error.os_error() != ENOENT && error.os_error() != ENOTDIR) {
                throw;
            }
        }
    }
    Open(ToNativePath(path));
}

void InputFile::Open(const NativeString& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. It changes nothing for a regular file, the only kind kept.
    UniqueFd fd(OpenNative(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        throw FileError::FromOsError(errno, shown_);
    }
    struct stat info;
    if (Calls().fstat(fd.get(), &info) != 0) {
        throw FileError::FromOsError(errno, shown_);
    }
    if (!S_ISREG(info.st_mode)) {
        // A folder, FIFO, socket or device is nothing a chart or list is read from.
        throw FileError::FromOsError(EISDIR, shown_);
    }
    handle_ = fd.Release();
}

InputFile::~InputFile() {
    if (handle_ >= 0) {
        Calls().close(static_cast<int>(handle_));
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = Calls().read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw FileError::FromOsError(errno, shown_);
        }
    }
}

}  // namespace korvel::fs
