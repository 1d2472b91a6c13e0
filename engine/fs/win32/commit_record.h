// The Windows side's record of files moved into place as one in a folder
// (RenameTogether), and what a later save does with the records and
// temporary files a killed process left: the same rules as the POSIX side.
//
// The record, ".korvel-PID.commit" in the folder, is written and flushed
// before the first old file is moved aside and removed after the last new
// one is in place; while it stands, each old version is kept as
// ".korvel-PID-N.tmp.old". It holds the names as UTF-16 units, each name
// ended by a NUL unit: target, backup (empty where there was no old file),
// target, ...
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace korvel::win32 {

struct CommitEntry {
    std::wstring target;  // its name in the folder
    std::wstring backup;  // where its old version is kept; empty when it had none
};

// The process whose temporary file (".korvel-PID-N.tmp", or that with
// ".old") or record (".korvel-PID.commit") `name` is; nothing for any other
// name.
std::optional<DWORD> TempFileProcess(const std::wstring& name);
std::optional<DWORD> CommitRecordProcess(const std::wstring& name);

// Writes this process's record of `entries` in `folder` and flushes it.
// False, with GetLastError set, when it cannot.
bool WriteCommitRecord(const std::wstring& folder, const std::vector<CommitEntry>& entries);

// Removes this process's record from `folder`. Fails quietly.
void RemoveCommitRecord(const std::wstring& folder) noexcept;

// Puts `folder` back as it was before the commit of `entries`, whichever
// step it had reached. True when every entry is back.
bool PutBackCommit(const std::wstring& folder, const std::vector<CommitEntry>& entries) noexcept;

// Puts back the commits of processes that are gone, then removes their
// temporary files, in `folder`. A record that cannot be put back stays, and
// so do the old versions it names. Fails quietly.
void TidyLeftFiles(const std::wstring& folder) noexcept;

}  // namespace korvel::win32
