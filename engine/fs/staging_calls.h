// The system's side of a staged file (fs/staged_file.h): each side
// (posix/file_writing.cpp, win32/file_writing.cpp) makes, writes, renames and
// removes the temporary file; the buffering, the order of the steps and the
// clean-up after a failure are StagedFile's, shared by both.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/file_system.h"
#include "fs/staged_file.h"

namespace korvel::fs::staging {

// One staged file as its side holds it. Every call below but Remove throws
// FileError naming `reported`; the caller then calls Remove.
struct Stage {
    std::intptr_t file = -1;    // the temporary file, or a device written in place; -1 once closed
    std::intptr_t folder = -1;  // Linux: the target's folder, kept open; -1 on Windows
    NativeString temp;          // the temporary file: its name in `folder` (Linux) or its path
    NativeString target;        // what it replaces: its name in `folder` (Linux) or its path
    NativeString reported;      // the path as the caller gave it
    int slot = -1;              // Linux: where a signal handler finds the temporary file
};

// Looks at what stands at `path` and makes the temporary file for it (or, for
// a device kFollowLinks keeps, opens it in place: `temp` stays empty).
void Open(Stage& stage, const NativeString& path, Staging staging);

#ifndef _WIN32
// Makes a temporary file only the user may read for target `name` in the
// folder open as `folder` (which Stage keeps a descriptor of its own to),
// whatever stands at the target; errors name `reported`.
void OpenIn(Stage& stage, int folder, const NativeString& name, const NativeString& reported);
#endif

// Writes all of `data` to the open file.
void Write(Stage& stage, TextView data);

// Makes the temporary file's bytes durable and closes it (a device is only
// closed).
void Close(Stage& stage);

// Renames the closed temporary file over its target and lets go of the
// stage; nothing for a device.
void Rename(Stage& stage);

// Renames the closed temporary files of `stages` over their targets as one,
// in the order given, and lets go of the stages renamed. The targets' old
// files are kept until the last rename: a rename that fails puts back those
// done before it throws (the caller then calls Remove on every stage). The
// program's own signals wait until it is over; on Linux, when the files
// share one folder, a record there lets the next save in it put the files
// back after a process killed in the middle (fs/posix/commit_marker.h).
void RenameTogether(const std::vector<Stage*>& stages);

// Closes whatever the stage holds open and removes its temporary file.
void Remove(Stage& stage) noexcept;

}  // namespace korvel::fs::staging
