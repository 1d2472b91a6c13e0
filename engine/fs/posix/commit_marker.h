// The written record of files renamed as one in a folder (CommitTogether):
// made durable before the first rename, removed after the last, so that the
// next save in that folder can put back the files of a process killed in
// between. While it stands, each file's old version is kept under a
// temporary file's name of the process (a link to it, or the file itself).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace korvel::fs::posix {

// One file of a commit.
struct CommitEntry {
    std::string target;  // its name in the folder
    std::string backup;  // where its old version is kept; empty when it had none
};

// The name of process `pid`'s record: ".korvel-PID.commit".
std::string CommitMarkerName(pid_t pid);

// The process whose record `name` is, when `name` is exactly such a name.
std::optional<pid_t> CommitMarkerProcess(const char* name);

// Makes this process's record of `entries` in the folder open as
// `folder_fd` and makes it durable. False with errno set when it cannot (one
// left standing by a commit of this process that could not be put back
// included: it is never overwritten).
bool WriteCommitMarker(int folder_fd, const std::vector<CommitEntry>& entries);

// Removes this process's record, durably. Fails quietly.
void RemoveCommitMarker(int folder_fd) noexcept;

// Puts the folder back as it was before the commit of `entries`, whichever
// step it had reached: each old version back at its target, no file where
// there was none. True when every entry is back.
bool PutBackCommit(int folder_fd, const std::vector<CommitEntry>& entries) noexcept;

// Puts back the commit that record `name` tells of, and removes the record
// when that succeeds. Only a regular file of the user's own (never followed)
// is read, and only entries whose target is a plain name and whose backup is
// a temporary file's name of the record's own process are acted on; any
// other record stays as it is. Fails quietly.
void PutBackLeftCommit(int folder_fd, const char* name) noexcept;

}  // namespace korvel::fs::posix
