// The Linux side of the file-system layer: names and paths, reading files.
//
// Paths of any length work: they are opened through posix::OpenNative, which
// walks a path name by name where the kernel refuses it whole.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/posix/change_time.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"
#include "fs/posix/virtual_file_system.h"
#include "text/cp932_codec.h"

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

bool IsResourceShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

std::string OsErrorText(int error) {
    char buffer[256] = {};
    // glibc's strerror_r returns its text, which need not be in `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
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

// The working folder, natively. Throws FileError (bad path, naming
// `relative`) when it is gone: taking `relative` against anything else, "/"
// above all, would search a folder the user never named.
NativeString WorkingFolder(const NativeString& relative) {
    std::string buffer(256, '\0');
    for (;;) {
        int error = ENOENT;
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            if (buffer.front() == kSeparator) {
                buffer.resize(buffer.find('\0'));
                return buffer;
            }
            // "(unreachable)...": outside the process's root, no path either.
        } else if (errno == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        } else {
            error = errno;  // ENOENT: deleted
        }
        throw FileError(FileError::Cause::kBadPath, PathToText(relative), error);
    }
}

}  // namespace

NativeString AbsoluteFolder(const NativeString& folder) {
    if (folder.empty()) {
        return NativeString();
    }
    NativeString joined;
    if (folder.front() != kSeparator) {
        joined = WorkingFolder(folder);
        joined += kSeparator;
    }
    joined += folder;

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
    NativeString normalized;
    normalized.reserve(joined.size());
    for (const std::string_view name : kept) {
        if (absolute || !normalized.empty()) {
            normalized += kSeparator;
        }
        normalized.append(name.data(), name.size());
    }
    if (normalized.empty()) {
        normalized = absolute ? NativeString(1, kSeparator) : NativeString(".");
    }
    return normalized;
}

// ---- Reading ---------------------------------------------------------------

InputFile::InputFile(const NativeString& path, const Text& shown, NoFile no_file) : m_shown(shown) {
    Open(path, no_file);
}

void InputFile::Open(const NativeString& path, NoFile no_file) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. It changes nothing for a regular file, the only kind kept.
    UniqueFd fd(OpenNative(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        throw FileError::FromOsError(errno, m_shown);
    }
    struct stat info;
    if (Calls().fstat(fd.get(), &info) != 0) {
        throw FileError::FromOsError(errno, m_shown);
    }
    // A folder, FIFO, socket or device is nothing a chart or list is read
    // from; nor is a file of the system's view of itself, which may never end.
    struct statfs system {};
    if (!S_ISREG(info.st_mode) || (Calls().fstatfs(fd.get(), &system) == 0 &&
                                   posix::IsVirtualFileSystemType(system.f_type))) {
        if (no_file == NoFile::kPassOver) {
            return;
        }
        throw FileError::FromOsError(EISDIR, m_shown);
    }
    m_handle = fd.Release();
}

std::optional<FileIdentity> IdentityOf(const NativeString& path) {
    struct stat info;
    if (Calls().fstatat(AT_FDCWD, path.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return posix::IdentityFromStat(info);
}

bool ChangeTimeIsKept(const NativeString& path) {
    // O_PATH: nothing of the file is read, and a FIFO does not block.
    const UniqueFd fd(OpenNative(path, O_PATH | O_CLOEXEC));
    struct statfs system {};
    return fd.valid() && Calls().fstatfs(fd.get(), &system) == 0 &&
           posix::KeepsChangeTime(system.f_type);
}

std::optional<FileIdentity> InputFile::Identity() const {
    struct stat info;
    if (!IsContent()) {
        return std::nullopt;
    }
    if (Calls().fstat(static_cast<int>(m_handle), &info) != 0) {
        return std::nullopt;
    }
    return posix::IdentityFromStat(info);
}

bool HasDescriptorsToSpare() {
    constexpr rlim_t kPlenty = 256;
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kPlenty);
}

bool IsInPageCache(const NativeString& path) {
    const UniqueFd fd(OpenNative(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!fd.valid() || Calls().fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size == 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    const bool all = ::mincore(mapped, size, resident.data()) == 0 &&
                     std::all_of(resident.begin(), resident.end(),
                                 [](unsigned char pages) { return (pages & 1u) != 0; });
    ::munmap(mapped, size);
    return all;
}

std::int64_t FileClockNow() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

InputFile::~InputFile() {
    if (m_handle >= 0) {
        Calls().close(static_cast<int>(m_handle));
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    if (!IsContent()) {
        return 0;
    }
    for (;;) {
        const ssize_t got = Calls().read(static_cast<int>(m_handle), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw FileError::FromOsError(errno, m_shown);
        }
    }
}

}  // namespace korvel::fs
