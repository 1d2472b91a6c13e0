// Writing files on Windows: the page is written to a temporary file beside its
// target and moved over it, so a failed save leaves the old file whole.
// ReplaceFileW is not used: it replaces a link itself, and under Wine it has
// deleted the file a link led to.
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/win32/win32_path.h"

namespace korvel::fs {
namespace {

using win32::ApiPath;
using win32::UniqueHandle;

[[noreturn]] void ThrowWriteError(DWORD error, const NativeString& path) {
    throw FileError::FromOsError(static_cast<int>(error), PathToText(path));
}

// Writes all of `data` to `file`; false with GetLastError set on failure.
bool WriteAll(HANDLE file, TextView data) {
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(left < kMostAtOnce ? left : kMostAtOnce);
        if (!::WriteFile(file, next, chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// Splits a native file path into its folder (where a temporary file can go)
// and its last name.
std::pair<NativeString, NativeString> SplitFolderAndName(const NativeString& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == NativeString::npos) {
        const std::size_t colon = path.find(L':');  // "X:name", on drive X's working folder
        if (colon != NativeString::npos) {
            return {path.substr(0, colon + 1) + L".", path.substr(colon + 1)};
        }
        return {L".", path};
    }
    NativeString folder = path.substr(0, separator);
    if (folder.empty() || folder.back() == L':') {
        folder += kNativeSeparator;  // a root
    }
    return {folder, path.substr(separator + 1)};
}

// What stands at the place a page is saved to, links followed.
enum class Target { kNothing, kFile, kFolder, kSpecial };

Target LookAtTarget(const NativeString& path) {
    const UniqueHandle followed = win32::OpenToLookAt(path);
    if (!followed.valid()) {
        return Target::kNothing;  // nothing, or a broken link: the page is written anew
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(followed.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(followed.get(), &info)) {
        return Target::kSpecial;
    }
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Target::kFolder
                                                                   : Target::kFile;
}

// The path of the file `path` names after every link on the way; nothing
// when the system cannot tell.
std::optional<NativeString> FinalPath(const NativeString& path) {
    const UniqueHandle followed = win32::OpenToLookAt(path);
    if (!followed.valid()) {
        return std::nullopt;
    }
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(followed.get(), final_path.data(),
                                                         static_cast<DWORD>(final_path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < final_path.size()) {
            final_path.resize(length);
            return final_path;
        }
        final_path.resize(length);
    }
}

// A device or pipe (NUL, CON, a named pipe) cannot be replaced; it is written
// in place.
void WriteInPlace(const NativeString& path, TextView data, const NativeString& reported) {
    const UniqueHandle file(::CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    if (!file.valid() || !WriteAll(file.get(), data)) {
        ThrowWriteError(::GetLastError(), reported);
    }
}

std::atomic<unsigned> g_temp_counter{0};

// Creates a new, empty temporary file in `folder`; its path into `temp_path`.
UniqueHandle CreateTempFile(const NativeString& folder, NativeString& temp_path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = folder;
        if (temp_path.back() != kNativeSeparator) {
            temp_path += kNativeSeparator;
        }
        temp_path += L".korvel-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                     std::to_wstring(g_temp_counter.fetch_add(1)) + L".tmp";
        // Binary by nature: the bytes reach the disk unchanged, CR LF included.
        UniqueHandle file(::CreateFileW(ApiPath(temp_path).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid() || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return UniqueHandle();
}

// A file written whole to a temporary file beside its target, waiting to be
// moved over it; a target written in place has no temporary file.
struct StagedFile {
    NativeString temp_path;  // empty when written in place
    NativeString path;
    NativeString reported;
};

// Removes the temporary file of `staged`, leaving its target as it was.
void Discard(StagedFile& staged) {
    if (!staged.temp_path.empty()) {
        ::DeleteFileW(ApiPath(staged.temp_path).c_str());
        staged.temp_path.clear();
    }
}

// Moves the temporary file of `staged` over its target; on failure the
// temporary file is removed and the target left as it was.
void Commit(StagedFile& staged) {
    if (staged.temp_path.empty()) {
        return;
    }
    if (!::MoveFileExW(ApiPath(staged.temp_path).c_str(), ApiPath(staged.path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        Discard(staged);
        ThrowWriteError(error, staged.reported);
    }
    staged.temp_path.clear();
}

// Writes `data` to a new temporary file in `folder`, to be moved over
// `path`. On any failure the temporary file is removed.
StagedFile WriteTemporaryFile(const NativeString& folder, const NativeString& path, TextView data,
                              const NativeString& reported) {
    NativeString temp_path;
    UniqueHandle temp = CreateTempFile(folder, temp_path);
    if (!temp.valid()) {
        ThrowWriteError(::GetLastError(), reported);
    }
    const auto fail = [&] {
        const DWORD error = ::GetLastError();
        temp.Reset();
        ::DeleteFileW(ApiPath(temp_path).c_str());
        ThrowWriteError(error, reported);
    };
    if (!WriteAll(temp.get(), data) || !::FlushFileBuffers(temp.get())) {
        fail();
    }
    if (!::CloseHandle(temp.Release())) {
        fail();
    }
    return StagedFile{temp_path, path, reported};
}

// Writes `data` for `path`, to a temporary file to be moved over it or, for
// a device or pipe, in place.
StagedFile Stage(const NativeString& path, TextView data) {
    const auto [folder, name] = SplitFolderAndName(path);
    if (name.empty()) {
        ThrowWriteError(path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED, path);
    }
    switch (LookAtTarget(path)) {
        case Target::kFolder:
            ThrowWriteError(ERROR_ACCESS_DENIED, path);
        case Target::kSpecial:
            WriteInPlace(path, data, path);
            return StagedFile{};
        case Target::kFile: {
            // The file itself is replaced where it is, so a link that leads to
            // it stays a link. Its final path finds it whatever the link: a
            // symbolic link or junction, or under Wine a Linux link, which
            // shows as a plain file when it leads to one.
            const NativeString final_path = FinalPath(path).value_or(path);
            return WriteTemporaryFile(SplitFolderAndName(final_path).first, final_path, data, path);
        }
        case Target::kNothing:
            break;
    }
    return WriteTemporaryFile(folder, path, data, path);
}

}  // namespace

void RemoveTemporaryFileOfSave() noexcept {
    // Windows ends a console program without signal handlers of ours, and
    // an open file cannot be removed: nothing to do here.
}

void WriteFileAtomically(const NativeString& path, TextView data) {
    StagedFile staged = Stage(path, data);
    Commit(staged);
}

void WriteFilesAtomically(const std::vector<FileToWrite>& files) {
    std::vector<StagedFile> staged;
    staged.reserve(files.size());
    std::size_t committed = 0;
    try {
        for (const FileToWrite& file : files) {
            staged.push_back(Stage(file.path, file.data));
        }
        for (; committed < staged.size(); ++committed) {
            Commit(staged[committed]);
        }
    } catch (...) {
        for (std::size_t i = committed; i < staged.size(); ++i) {
            Discard(staged[i]);
        }
        throw;
    }
}

}  // namespace korvel::fs
