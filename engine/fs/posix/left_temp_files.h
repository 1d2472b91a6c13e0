// The temporary files of saves: their names, and the clean-up of those that a
// process ended by SIGKILL (or a crash, or a power cut) left behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::fs::posix {

// The name of temporary file `counter` of process `pid`:
// ".korvel-PID-COUNTER.tmp".
std::string TempFileName(pid_t pid, std::uint64_t counter);

// The process whose temporary file `name` is, when `name` is exactly such a
// name (decimal numbers without a sign or leading zero); nothing otherwise.
std::optional<pid_t> TempFileProcess(const char* name);

// Puts back the files of every commit cut short in the folder open as
// `folder_fd` whose process is gone (fs/posix/commit_marker.h), then removes
// from it every temporary file of ours whose process is gone: a regular file
// (never a link, never followed) of the user's own, named exactly as
// TempFileName names them, whose process no longer exists. A file of a live process, of any process
// the system will not tell about, or of any other name stays. Fails quietly: a file left is only a
// file left.
void RemoveLeftTempFiles(int folder_fd) noexcept;

}  // namespace korvel::fs::posix
