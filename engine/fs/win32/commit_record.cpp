#include "fs/win32/commit_record.h"

#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "fs/win32/win32_path.h"

namespace korvel::win32 {

namespace {

constexpr wchar_t kPrefix[] = L".korvel-";
constexpr wchar_t kCommitSuffix[] = L".commit";
// A record is a few names; anything larger is not one of ours.
constexpr DWORD kMostBytes = 64 * 1024;

std::wstring InFolder(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
        path += L'\\';
    }
    return ApiPath(path + name);
}

std::optional<DWORD> Decimal(const std::wstring& digits) {
    if (digits.empty() || digits.size() > 10 || digits[0] == L'0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const wchar_t digit : digits) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
    }
    if (value > std::numeric_limits<DWORD>::max()) {
        return std::nullopt;
    }
    return static_cast<DWORD>(value);
}

// A counter: decimal digits, as many as a number of ours has.
bool AllDigits(const std::wstring& text) {
    return !text.empty() && text.size() <= 10 &&
           text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether process `pid` has ended (or never was): a process that cannot be
// opened for another reason (another user's) is taken as running.
bool IsGone(DWORD pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

bool IsPlainName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring::npos;
}

// The entries of a record of process `pid`; nothing when any is not as a
// record of ours holds them. A record cut short ends before the first move.
std::optional<std::vector<CommitEntry>> Decode(const std::wstring& units, DWORD pid) {
    std::vector<CommitEntry> entries;
    std::size_t at = 0;
    for (;;) {
        const std::size_t target_end = units.find(L'\0', at);
        const std::size_t backup_end =
            target_end == std::wstring::npos ? target_end : units.find(L'\0', target_end + 1);
        if (backup_end == std::wstring::npos) {
            return entries;
        }
        CommitEntry entry{units.substr(at, target_end - at),
                          units.substr(target_end + 1, backup_end - target_end - 1)};
        if (!IsPlainName(entry.target) ||
            (!entry.backup.empty() && TempFileProcess(entry.backup) != pid)) {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        at = backup_end + 1;
    }
}

// The record's units, when `path` is a plain file of a record's size.
std::optional<std::wstring> ReadRecord(const std::wstring& path) {
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        info.nFileSizeHigh != 0 || info.nFileSizeLow > kMostBytes ||
        info.nFileSizeLow % sizeof(wchar_t) != 0) {
        return std::nullopt;
    }
    std::wstring units(info.nFileSizeLow / sizeof(wchar_t), L'\0');
    DWORD got = 0;
    if (!::ReadFile(file.get(), units.data(), info.nFileSizeLow, &got, nullptr) ||
        got != info.nFileSizeLow) {
        return std::nullopt;
    }
    return units;
}

// Whether the two paths name one file (a second name of it).
bool SameFile(const std::wstring& one, const std::wstring& other) {
    const UniqueHandle first = OpenToLookAt(one);
    const UniqueHandle second = OpenToLookAt(other);
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return first.valid() && second.valid() && ::GetFileInformationByHandle(first.get(), &a) &&
           ::GetFileInformationByHandle(second.get(), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

std::wstring RecordName(DWORD pid) {
    return kPrefix + std::to_wstring(pid) + kCommitSuffix;
}

}  // namespace

std::optional<DWORD> TempFileProcess(const std::wstring& name) {
    const std::wstring prefix = kPrefix;
    std::size_t end = name.size();
    if (EndsWith(name, L".tmp.old")) {
        end -= 8;
    } else if (EndsWith(name, L".tmp")) {
        end -= 4;
    } else {
        return std::nullopt;
    }
    if (name.compare(0, prefix.size(), prefix) != 0 || end <= prefix.size()) {
        return std::nullopt;
    }
    const std::wstring middle = name.substr(prefix.size(), end - prefix.size());
    const std::size_t dash = middle.find(L'-');
    if (dash == std::wstring::npos || !AllDigits(middle.substr(dash + 1))) {
        return std::nullopt;
    }
    return Decimal(middle.substr(0, dash));
}

std::optional<DWORD> CommitRecordProcess(const std::wstring& name) {
    const std::wstring prefix = kPrefix;
    const std::wstring suffix = kCommitSuffix;
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name, suffix)) {
        return std::nullopt;
    }
    return Decimal(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

bool WriteCommitRecord(const std::wstring& folder, const std::vector<CommitEntry>& entries) {
    std::wstring units;
    for (const CommitEntry& entry : entries) {
        units += entry.target;
        units += L'\0';
        units += entry.backup;
        units += L'\0';
    }
    const std::wstring path = InFolder(folder, RecordName(::GetCurrentProcessId()));
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    const auto bytes = static_cast<DWORD>(units.size() * sizeof(wchar_t));
    DWORD written = 0;
    if (::WriteFile(file.get(), units.data(), bytes, &written, nullptr) && written == bytes &&
        ::FlushFileBuffers(file.get())) {
        return true;
    }
    const DWORD error = ::GetLastError();
    ::DeleteFileW(path.c_str());
    ::SetLastError(error);
    return false;
}

void RemoveCommitRecord(const std::wstring& folder) noexcept {
    const DWORD saved = ::GetLastError();
    try {
        ::DeleteFileW(InFolder(folder, RecordName(::GetCurrentProcessId())).c_str());
    } catch (...) {
        // Memory ran out: the record stays, and the next save puts back
        // nothing, since every entry is already in place.
    }
    ::SetLastError(saved);
}

bool PutBackCommit(const std::wstring& folder, const std::vector<CommitEntry>& entries) noexcept {
    const DWORD saved = ::GetLastError();
    bool all_back = true;
    try {
        for (const CommitEntry& entry : entries) {
            const std::wstring target = InFolder(folder, entry.target);
            if (entry.backup.empty()) {
                // There was no file: whatever stands there now is the new one.
                if (!::DeleteFileW(target.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
                    all_back = false;
                }
                continue;
            }
            const std::wstring backup = InFolder(folder, entry.backup);
            if (::GetFileAttributesW(backup.c_str()) == INVALID_FILE_ATTRIBUTES) {
                continue;  // that target was never touched
            }
            // A backup that is a second name of the file at the target (the
            // commit stopped before that target was replaced) is only removed.
            if (SameFile(backup, target)) {
                ::DeleteFileW(backup.c_str());
            } else if (!::MoveFileExW(backup.c_str(), target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                all_back = false;
            }
        }
    } catch (...) {
        all_back = false;
    }
    ::SetLastError(saved);
    return all_back;
}

void TidyLeftFiles(const std::wstring& folder) noexcept {
    const DWORD saved = ::GetLastError();
    try {
        std::vector<std::pair<std::wstring, DWORD>> temps;
        std::vector<std::pair<std::wstring, DWORD>> records;
        WIN32_FIND_DATAW found{};
        const HANDLE search =
            ::FindFirstFileExW(InFolder(folder, L".korvel-*").c_str(), FindExInfoBasic, &found,
                               FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            ::SetLastError(saved);
            return;
        }
        const DWORD self = ::GetCurrentProcessId();
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                continue;
            }
            const std::wstring name = found.cFileName;
            if (const std::optional<DWORD> pid = TempFileProcess(name); pid && *pid != self) {
                temps.emplace_back(name, *pid);
            } else if (const std::optional<DWORD> committer = CommitRecordProcess(name);
                       committer && *committer != self) {
                records.emplace_back(name, *committer);
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);

        // A commit cut short is put back first: the old files it kept are
        // among the temporary files removed below, which stay while their
        // record does.
        std::set<DWORD> standing;
        for (const auto& [name, pid] : records) {
            if (!IsGone(pid)) {
                standing.insert(pid);
                continue;
            }
            const std::wstring path = InFolder(folder, name);
            const std::optional<std::wstring> units = ReadRecord(path);
            const std::optional<std::vector<CommitEntry>> entries =
                units ? Decode(*units, pid) : std::nullopt;
            if (entries && PutBackCommit(folder, *entries) && ::DeleteFileW(path.c_str())) {
                continue;
            }
            standing.insert(pid);
        }
        for (const auto& [name, pid] : temps) {
            if (standing.count(pid) == 0 && IsGone(pid)) {
                ::DeleteFileW(InFolder(folder, name).c_str());
            }
        }
    } catch (...) {
        // Memory ran out: the files stay for another save.
    }
    ::SetLastError(saved);
}

}  // namespace korvel::win32
