// Saving a file whole or not at all: its bytes go to a temporary file beside
// the target, written in as many pieces as the caller likes, and the
// temporary file is renamed over the target only when every byte is on disk.
// A failure, or a save given up, removes the temporary file and leaves the
// target as it was. A program that a signal ends removes the temporary files
// under way from its handler (RemoveTemporaryFileOfSave).
//
// What stands at the target (kFollowLinks): a link is kept and the file it
// leads to replaced, or made when the link leads to nothing yet (as the
// shell's ">" does); links in a loop are a bad path. An existing device, FIFO
// or socket (/dev/stdout, a pipe) is written in place, never replaced. A
// file replaced keeps its permissions.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fs/file_system.h"

namespace korvel::fs {

namespace staging {
struct Stage;  // the system's side of a staged file (fs/staging_calls.h)
}

enum class Staging {
    kFollowLinks,  // a file the user names: see above
    // One of a set of files the program keeps together (CommitTogether) in
    // a folder the user names: only a regular file, or nothing, may stand at
    // the target, so that the old file can be kept and put back; a link, a
    // folder, a device or a FIFO there is refused (FileError, access denied)
    // before anything is opened.
    kRegularFile,
    // A file of the program's own, in a folder of the user's own: whatever
    // stands at the target is replaced as it stands, and only the user may
    // read the new file.
    kPrivate,
};

struct FileToWrite;

// A file being saved. Bytes are kept in a buffer of kBufferSize and written
// as it fills. Every member that fails throws FileError (the path as the
// caller gave it, converted by PathToText) after removing the temporary file:
// a staged file that failed once is done.
class StagedFile {
public:
    static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

    // Makes the temporary file for target `path` (or opens a device in
    // place).
    explicit StagedFile(const NativeString& path, Staging staging = Staging::kFollowLinks);
#ifndef _WIN32
    // A file of the program's own (Staging::kPrivate) named `name` in the
    // folder open as descriptor `folder`, found through that descriptor
    // alone, never by a path; `shown` names it in errors.
    StagedFile(int folder, const NativeString& name, const NativeString& shown);
#endif
    // Discards the file unless it was committed.
    ~StagedFile();
    StagedFile(StagedFile&&) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Appends `data`.
    void Write(TextView data);
    // Writes out the buffer, makes every byte durable and closes the file:
    // all of Commit but the rename. Once only.
    void Finish();
    // Finishes the file (unless it was) and renames it over its target.
    void Commit();
    // Removes the temporary file, leaving the target as it was. Never
    // throws; nothing once committed.
    void Discard() noexcept;

private:
    friend void CommitTogether(std::initializer_list<StagedFile*> files);
    friend void WriteFilesAtomically(const std::vector<FileToWrite>& files);
    static void CommitAll(StagedFile* const* files, std::size_t count);
    void Flush();
    template <typename Step>
    void Guarded(Step step);

    std::unique_ptr<staging::Stage> m_stage;
    std::string m_buffer;
    bool m_finished = false;
};

// Commits `files` as one: each is finished before any is renamed, then they
// are renamed in the order given, with every old file kept until the last
// rename. So any failure (a full disk, a folder that takes no new file, a
// target that refuses to be replaced) leaves every target as it was and no
// temporary file behind. Signals wait until the renames are over, and on
// Linux a process killed among them (SIGKILL, a power cut) has its files put
// back by the next save in that folder: the targets are all new or all old.
void CommitTogether(std::initializer_list<StagedFile*> files);

// Saves `data` to `path` through a StagedFile.
void WriteFileAtomically(const NativeString& path, TextView data);

// One file of WriteFilesAtomically.
struct FileToWrite {
    NativeString path;
    TextView data;
};

// Saves several files as one: each through a StagedFile, all committed
// together (CommitTogether).
void WriteFilesAtomically(const std::vector<FileToWrite>& files);

// Removes the temporary files of the saves under way, if there are any. Safe
// in a signal handler on Linux: a program that a signal ends calls it there,
// so that no half-made file is left beside its target.
void RemoveTemporaryFileOfSave() noexcept;

}  // namespace korvel::fs
