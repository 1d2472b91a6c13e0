// The Windows side of the cache files. The cache folder is under
// %LOCALAPPDATA%, which is the user's own.
#include "fs/cache_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fs/file_system.h"
#include "fs/win32/win32_path.h"

namespace korvel::fs {

using win32::ApiPath;
using win32::UniqueHandle;

std::optional<NativeString> CacheFolder() {
    const wchar_t* const local = ::_wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0') {
        return std::nullopt;
    }
    NativeString folder = NativeString(local) + L"\\KORVEL";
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

std::optional<std::string> ReadCacheFile(const NativeString& path, std::uint64_t most) {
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
    if (size > most) {
        return std::nullopt;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD got = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
        if (!::ReadFile(file.get(), data.data() + done, chunk, &got, nullptr) || got == 0) {
            return std::nullopt;
        }
        done += got;
    }
    return data;
}

}  // namespace korvel::fs
