// The Windows side of a staged file (fs/staging_calls.h): the temporary file
// is made beside its target and moved over it. ReplaceFileW is not used: it
// replaces a link itself, and under Wine it has deleted the file a link led
// to.
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/staging_calls.h"
#include "fs/win32/commit_record.h"
#include "fs/win32/win32_path.h"

namespace korvel::fs {
namespace {

using win32::ApiPath;
using win32::UniqueHandle;

[[noreturn]] void ThrowWriteError(DWORD error, const NativeString& path) {
    throw FileError::FromOsError(static_cast<int>(error), PathToText(path));
}

HANDLE HandleOf(const staging::Stage& stage) {
    return reinterpret_cast<HANDLE>(stage.file);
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

// What stands at the place a file is saved to, links followed.
enum class Target { kNothing, kFile, kFolder, kSpecial };

Target LookAtTarget(const NativeString& path) {
    const UniqueHandle followed = win32::OpenToLookAt(path);
    if (!followed.valid()) {
        return Target::kNothing;  // nothing, or a broken link: the file is written anew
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

// Makes the temporary file in `folder` that is to be moved over `path`.
void OpenTemporary(staging::Stage& stage, const NativeString& folder, const NativeString& path) {
    // What a killed save left in that folder goes first: its half-made
    // files, and a commit it did not finish, put back.
    win32::TidyLeftFiles(folder);
    NativeString temp_path;
    UniqueHandle temp = CreateTempFile(folder, temp_path);
    if (!temp.valid()) {
        ThrowWriteError(::GetLastError(), stage.reported);
    }
    stage.file = reinterpret_cast<std::intptr_t>(temp.Release());
    stage.temp = temp_path;
    stage.target = path;
}

}  // namespace

namespace staging {

void Open(Stage& stage, const NativeString& path, Staging staging) {
    stage.reported = path;
    const auto [folder, name] = SplitFolderAndName(path);
    if (name.empty()) {
        ThrowWriteError(path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED, path);
    }
    if (staging == Staging::kPrivate) {
        OpenTemporary(stage, folder, path);
        return;
    }
    if (staging == Staging::kRegularFile) {
        const DWORD attributes = ::GetFileAttributesW(ApiPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
             LookAtTarget(path) != Target::kFile)) {
            throw FileError(FileError::Cause::kAccessDenied, PathToText(path),
                            ERROR_INVALID_PARAMETER);
        }
        OpenTemporary(stage, folder, path);
        return;
    }
    switch (LookAtTarget(path)) {
        case Target::kFolder:
            ThrowWriteError(ERROR_ACCESS_DENIED, path);
        case Target::kSpecial: {
            // A device or pipe (NUL, CON, a named pipe) cannot be replaced;
            // it is written in place.
            UniqueHandle file(::CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
            if (!file.valid()) {
                ThrowWriteError(::GetLastError(), path);
            }
            stage.file = reinterpret_cast<std::intptr_t>(file.Release());
            return;
        }
        case Target::kFile: {
            // The file itself is replaced where it is, so a link that leads to
            // it stays a link. Its final path finds it whatever the link: a
            // symbolic link or junction, or under Wine a Linux link, which
            // shows as a plain file when it leads to one.
            const NativeString final_path = FinalPath(path).value_or(path);
            OpenTemporary(stage, SplitFolderAndName(final_path).first, final_path);
            return;
        }
        case Target::kNothing:
            break;
    }
    OpenTemporary(stage, folder, path);
}

void Write(Stage& stage, TextView data) {
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(left < kMostAtOnce ? left : kMostAtOnce);
        if (!::WriteFile(HandleOf(stage), next, chunk, &written, nullptr)) {
            ThrowWriteError(::GetLastError(), stage.reported);
        }
        if (written == 0) {
            ThrowWriteError(ERROR_DISK_FULL, stage.reported);
        }
        next += written;
        left -= written;
    }
}

void Close(Stage& stage) {
    const HANDLE file = HandleOf(stage);
    stage.file = -1;
    if (!stage.temp.empty() && !::FlushFileBuffers(file)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ThrowWriteError(error, stage.reported);
    }
    if (!::CloseHandle(file)) {
        ThrowWriteError(::GetLastError(), stage.reported);
    }
}

void Rename(Stage& stage) {
    if (stage.temp.empty()) {
        return;
    }
    if (!::MoveFileExW(ApiPath(stage.temp).c_str(), ApiPath(stage.target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ThrowWriteError(::GetLastError(), stage.reported);
    }
    stage.temp.clear();
}

void RenameTogether(const std::vector<Stage*>& all) {
    std::vector<Stage*> stages;
    for (Stage* stage : all) {
        if (!stage->temp.empty()) {
            stages.push_back(stage);
        }
    }
    // Each old file is kept under a name of its own (a second name where the
    // volume has them, else the file moved aside) until the last move. Where
    // the files share a folder, a record there tells the next save what to
    // put back if this process is killed in between.
    const NativeString folder = SplitFolderAndName(stages.front()->target).first;
    std::vector<win32::CommitEntry> entries;
    std::vector<NativeString> backups(stages.size());  // the old versions' paths
    bool one_folder = true;
    for (const Stage* stage : stages) {
        const auto [stage_folder, name] = SplitFolderAndName(stage->target);
        one_folder = one_folder && stage_folder == folder;
        win32::CommitEntry entry{name, {}};
        if (::GetFileAttributesW(ApiPath(stage->target).c_str()) != INVALID_FILE_ATTRIBUTES) {
            backups[entries.size()] = stage->temp + L".old";
            entry.backup = SplitFolderAndName(backups[entries.size()]).second;
        }
        entries.push_back(std::move(entry));
    }
    const bool recorded = one_folder && stages.size() >= 2;
    if (recorded && !win32::WriteCommitRecord(folder, entries)) {
        ThrowWriteError(::GetLastError(), stages.front()->reported);
    }
    std::vector<bool> renamed(stages.size(), false);
    DWORD error = ERROR_SUCCESS;
    std::size_t step = 0;
    for (; step < stages.size() && error == ERROR_SUCCESS; ++step) {
        if (entries[step].backup.empty()) {
            continue;
        }
        const std::wstring target = ApiPath(stages[step]->target);
        const std::wstring backup = ApiPath(backups[step]);
        if (!::CreateHardLinkW(backup.c_str(), target.c_str(), nullptr) &&
            !::MoveFileExW(target.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) {
            error = ::GetLastError();
        }
    }
    if (error == ERROR_SUCCESS) {
        for (step = 0; step < stages.size(); ++step) {
            if (!::MoveFileExW(ApiPath(stages[step]->temp).c_str(),
                               ApiPath(stages[step]->target).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                error = ::GetLastError();
                break;
            }
            stages[step]->temp.clear();
            renamed[step] = true;
        }
    } else {
        --step;
    }
    if (error == ERROR_SUCCESS) {
        if (recorded) {
            win32::RemoveCommitRecord(folder);
        }
        for (std::size_t i = 0; i < stages.size(); ++i) {
            if (!backups[i].empty()) {
                ::DeleteFileW(ApiPath(backups[i]).c_str());
            }
        }
        return;
    }
    // Put back: an old version is removed only once it is at its target
    // again, so a failed put-back loses nothing (the record then stays for
    // the next save to finish).
    bool all_back = true;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (!entries[i].backup.empty() || renamed[i]) {
            const NativeString stage_folder = SplitFolderAndName(stages[i]->target).first;
            all_back = win32::PutBackCommit(stage_folder, {entries[i]}) && all_back;
        }
    }
    if (recorded && all_back) {
        win32::RemoveCommitRecord(folder);
    }
    ThrowWriteError(error, stages[step]->reported);
}

void Remove(Stage& stage) noexcept {
    const DWORD saved = ::GetLastError();
    if (stage.file != -1) {
        ::CloseHandle(HandleOf(stage));
        stage.file = -1;
    }
    if (!stage.temp.empty()) {
        ::DeleteFileW(ApiPath(stage.temp).c_str());
        stage.temp.clear();
    }
    ::SetLastError(saved);
}

}  // namespace staging

void RemoveTemporaryFileOfSave() noexcept {
    // Windows ends a console program without signal handlers of ours, and
    // an open file cannot be removed: nothing to do here.
}

}  // namespace korvel::fs
