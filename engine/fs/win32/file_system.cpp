// The Windows side of the file-system layer: names and paths, reading files.
//
// Native names are UTF-16. Paths of any length work: every call gets its path
// through win32::ApiPath, which adds the long-path prefix where needed.
#include <windows.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/win32/win32_path.h"
#include "text/cp932_codec.h"
#include "text/utf16.h"

namespace korvel {

FileError::Cause FileError::CauseFromOsError(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_FILE_NOT_FOUND:
            return Cause::kFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return Cause::kBadPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return Cause::kTooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return Cause::kAccessDenied;
        case ERROR_INVALID_HANDLE:
            return Cause::kInvalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return Cause::kRemoveCurrentDir;
        case ERROR_CANNOT_MAKE:
            return Cause::kDirectoryFull;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK:
            return Cause::kBadSeek;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
            return Cause::kHardIO;
        case ERROR_SHARING_VIOLATION:
            return Cause::kSharingViolation;
        case ERROR_LOCK_VIOLATION:
            return Cause::kLockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Cause::kDiskFull;
        case ERROR_HANDLE_EOF:
            return Cause::kEndOfFile;
        default:
            return Cause::kGeneric;
    }
}

}  // namespace korvel

namespace korvel::fs {

using win32::ApiPath;
using win32::UniqueHandle;

namespace {

// The system's message for `error` in language `language`; empty if it has none.
std::string SystemMessage(DWORD error, DWORD language) {
    wchar_t buffer[512] = {};
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         language, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::string text = win32::Utf8FromWide(std::wstring_view(buffer, length));
    // The system ends its messages with a full stop and a line break.
    while (!text.empty() &&
           (std::isspace(static_cast<unsigned char>(text.back())) != 0 || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

bool IsResourceShortage(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
            return true;
        default:
            return false;
    }
}

std::string OsErrorText(int error) {
    const auto code = static_cast<DWORD>(error);
    std::string text = SystemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty()) {
        text = SystemMessage(code, 0);  // the user's language, where English is missing
    }
    return text.empty() ? "system error " + std::to_string(code) : text;
}

Text NameToText(const NativeString& name) {
    return win32::TextFromWide(name);
}

Text PathToText(const NativeString& path) {
    // The long-path prefix is a detail of the calls, not part of the path shown.
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        return "\\\\" + win32::TextFromWide(std::wstring_view(path).substr(8));
    }
    if (path.compare(0, 4, L"\\\\?\\") == 0) {
        return win32::TextFromWide(std::wstring_view(path).substr(4));
    }
    // "\" and "/" are ASCII, so the whole path converts as its names would.
    return win32::TextFromWide(path);
}

namespace {

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

wchar_t UpperDrive(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// The end of the name that starts at `begin`: the next "\", or the end.
std::size_t NameEnd(std::wstring_view path, std::size_t begin) {
    const std::size_t end = path.find(kNativeSeparator, begin);
    return end == std::wstring_view::npos ? path.size() : end;
}

// The length of the root that absolute `path` begins with: "X:\" or
// "\\server\share\" (as much of it as there is); 0 for any other path.
std::size_t RootLength(std::wstring_view path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' &&
        path[2] == kNativeSeparator) {
        return 3;
    }
    if (path.substr(0, 2) == L"\\\\") {
        std::size_t end = NameEnd(path, 2);  // the server
        if (end < path.size()) {
            end = NameEnd(path, end + 1);  // the share
        }
        return end < path.size() ? end + 1 : end;
    }
    return 0;
}

// The working folder, natively; empty when it cannot be told.
NativeString WorkingFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            return NativeString();
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// `path`, whatever form it has, as a path that starts at a root.
NativeString RootedPath(const NativeString& path) {
    if (RootLength(path) > 0) {
        return path;
    }
    const NativeString working = WorkingFolder();
    const std::size_t working_root = RootLength(working);
    if (!path.empty() && path[0] == kNativeSeparator) {
        // "\name": on the working folder's drive or share.
        return working.substr(0, working_root) + path.substr(1);
    }
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':') {
        // "X:name": the working folder where it is on that drive, else the root.
        const bool same_drive = working.size() >= 2 && working[1] == L':' &&
                                UpperDrive(working[0]) == UpperDrive(path[0]);
        return (same_drive ? working + kNativeSeparator : path.substr(0, 2) + kNativeSeparator) +
               path.substr(2);
    }
    return working + kNativeSeparator + path;
}

}  // namespace

NativeString AbsoluteFolder(const NativeString& folder) {
    if (folder.empty()) {
        return NativeString();
    }
    // Users type both separators.
    NativeString slashed = folder;
    for (wchar_t& unit : slashed) {
        if (unit == L'/') {
            unit = kNativeSeparator;
        }
    }
    const NativeString joined = RootedPath(slashed);
    const std::size_t root_length = RootLength(joined);
    NativeString root = joined.substr(0, root_length);
    if (root.empty() || root.back() != kNativeSeparator) {
        root += kNativeSeparator;  // "\\server" alone
    }
    std::vector<std::wstring_view> kept;
    const std::wstring_view rest = std::wstring_view(joined).substr(root_length);
    for (std::size_t begin = 0; begin <= rest.size();) {
        const std::size_t end = NameEnd(rest, begin);
        const std::wstring_view name = rest.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == L".") {
            continue;
        }
        if (name == L"..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;  // ".." of the root is the root
        }
        kept.push_back(name);
    }
    NativeString normalized = root;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            normalized += kNativeSeparator;
        }
        normalized.append(kept[i]);
    }
    return normalized;
}

// ---- Reading ---------------------------------------------------------------

InputFile::InputFile(const NativeString& path, const Text& shown, NoFile no_file) : m_shown(shown) {
    Open(path, no_file);
}

void InputFile::Open(const NativeString& path, NoFile no_file) {
    // Shared every way: a chart another program has open is still read, and
    // may be renamed or deleted meanwhile.
    UniqueHandle file(::CreateFileW(ApiPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        throw FileError::FromOsError(static_cast<int>(::GetLastError()), m_shown);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A folder, pipe or device is nothing a chart or list is read from.
        if (no_file == NoFile::kPassOver) {
            return;
        }
        throw FileError::FromOsError(ERROR_ACCESS_DENIED, m_shown);
    }
    m_handle = reinterpret_cast<std::intptr_t>(file.Release());
}

namespace {

// FILETIME counts 100 ns from 1601; nanoseconds from then pass the range of
// 64 bits in 1893, so they are counted from 1970, as on Linux. Counted from
// 1601 they had wrapped below zero: every chart then looked modified just now
// (after a change time of 0) and the result cache kept none.
std::int64_t Nanoseconds(const FILETIME& time) {
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (static_cast<std::int64_t>(ticks) - kTicksFrom1601To1970) * 100;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modified_ns = Nanoseconds(info.ftLastWriteTime);
    return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const NativeString& path) {
    const UniqueHandle handle = win32::OpenToLookAt(path);
    if (!handle.valid()) {
        return std::nullopt;
    }
    return IdentityOfHandle(handle.get());
}

std::optional<FileIdentity> InputFile::Identity() const {
    if (!IsContent()) {
        return std::nullopt;
    }
    return IdentityOfHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool ChangeTimeIsKept(const NativeString& /*path*/) {
    return true;
}

bool IsInPageCache(const NativeString& /*path*/) {
    return false;  // the system does not tell
}

bool HasDescriptorsToSpare() {
    return true;  // handles are limited only by memory
}

std::int64_t FileClockNow() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Nanoseconds(now);
}

InputFile::~InputFile() {
    if (m_handle != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    if (!IsContent()) {
        return 0;
    }
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(m_handle), buffer,
                    static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            return 0;
        }
        throw FileError::FromOsError(static_cast<int>(error), m_shown);
    }
    return got;
}

}  // namespace korvel::fs
