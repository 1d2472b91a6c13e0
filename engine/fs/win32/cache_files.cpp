// The Windows side of the cache files. The cache folder is under
// %LOCALAPPDATA%, which is the user's own.
#include "fs/cache_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "fs/file_system.h"
#include "fs/win32/win32_path.h"

namespace korvel::fs {

using win32::ApiPath;
using win32::UniqueHandle;

namespace {

// Folder `folder`, made when missing; nothing when something else stands
// there (a file, a link).
std::optional<NativeString> MadeFolder(NativeString folder) {
    // Makes one level only: a missing parent fails here and gives nothing. ERROR_ALREADY_EXISTS
    // also comes back when a file has the name, so the attributes below decide whether it is a
    // folder.
    if (!::CreateDirectoryW(ApiPath(folder).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    const DWORD attributes = ::GetFileAttributesW(ApiPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace

std::optional<NativeString> CacheFolder() {
    const wchar_t* const local = ::_wgetenv(L"LOCALAPPDATA");
    // With an empty value the path would become "\KORVEL", at the root of the current drive.
    if (local == nullptr || local[0] == L'\0') {
        return std::nullopt;
    }
    return MadeFolder(NativeString(local) + L"\\KORVEL");
}

// Going through CacheFolder() first makes the parent, without which this folder could not be made.
std::optional<NativeString> CacheFolder(const NativeString& name) {
    const std::optional<NativeString> folder = CacheFolder();
    if (!folder) {
        return std::nullopt;
    }
    return MadeFolder(*folder + L"\\" + name);
}

namespace {

// Reads bytes `done` to `size` of `file` into `data`; false on an error or
// where the file is shorter.
bool ReadFully(HANDLE file, char* data, std::size_t done, std::size_t size) {
    while (done < size) {
        DWORD got = 0;
        // ReadFile counts in a DWORD, so a larger size is read in pieces: 2.5 GiB takes at least
        // three calls.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        // A read that succeeds with 0 bytes is the end of the file; without this test a short file
        // would loop forever.
        if (!::ReadFile(file, data + done, chunk, &got, nullptr) || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

}  // namespace

// Reads in two stages so that `most` can refuse a file by its head before memory for the rest is
// taken. With a head_size of 16, a 100-byte file has 16 bytes read and goes on only if `most`
// returns 100 or more; a 10-byte file is all head, and the second read has nothing to do.
std::optional<std::string> ReadCacheFile(
    const NativeString& path, std::size_t head_size,
    const std::function<std::uint64_t(std::string_view head)>& most) {
    // The flag opens a link itself instead of what it points to, so the attribute test below can
    // turn it down. Sharing only reads makes the open fail while another handle has the file open
    // for writing.
    const UniqueHandle file(::CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return std::nullopt;
    }
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, head_size)), '\0');
    if (!ReadFully(file.get(), head.data(), 0, head.size()) || size > most(head)) {
        return std::nullopt;
    }
    try {
        // The head's bytes stay at the front, and the handle's position already stands just past
        // them, so the second read carries on from there.
        std::string data = std::move(head);
        data.resize(static_cast<std::size_t>(size));
        if (!ReadFully(file.get(), data.data(), std::min<std::size_t>(head_size, data.size()),
                       data.size())) {
            return std::nullopt;
        }
        return data;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // a cache costs time, never a run
    }
}

std::optional<CacheDirectory> CacheDirectory::Open(const NativeString& folder) {
    if (!::CreateDirectoryW(ApiPath(folder).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    // Read and Write build full paths from m_path, so no folder handle is opened and -1 is passed.
    return CacheDirectory(folder, -1);
}

// The other object's m_handle needs no resetting, since the destructor closes nothing.
CacheDirectory::CacheDirectory(CacheDirectory&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(other.m_handle) {}

CacheDirectory::~CacheDirectory() = default;

std::optional<std::string> CacheDirectory::Read(
    const NativeString& name, std::size_t head_size,
    const std::function<std::uint64_t(std::string_view head)>& most) const {
    return ReadCacheFile(m_path + kNativeSeparator + name, head_size, most);
}

bool CacheDirectory::Write(const NativeString& name, const std::string& data) const {
    return WriteCacheFile(m_path + kNativeSeparator + name, data);
}

std::optional<CacheDirectory> OpenCacheFolder() {
    const std::optional<NativeString> folder = CacheFolder();
    if (!folder) {
        return std::nullopt;
    }
    return CacheDirectory::Open(*folder);
}

}  // namespace korvel::fs
