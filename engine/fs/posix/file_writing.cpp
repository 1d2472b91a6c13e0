// The Linux side of a staged file (fs/staging_calls.h): the temporary file is
// made beside its target, by name in the target's folder kept open, so a
// rename always lands in the folder it was made in; its name is published
// before it exists, so that a signal handler can remove it at any moment.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "fs/file_error.h"
#include "fs/file_system.h"
#include "fs/posix/commit_marker.h"
#include "fs/posix/left_temp_files.h"
#include "fs/posix/posix_fd.h"
#include "fs/staging_calls.h"

namespace korvel::fs {
namespace {

using posix::Calls;
using posix::kPassThroughFlags;
using posix::OpenNative;
using posix::UniqueFd;

[[noreturn]] void ThrowWriteError(int error, const NativeString& path) {
    throw FileError::FromOsError(error, PathToText(path));
}

// Splits a native file path into its folder (where a temporary file can go)
// and its last name.
std::pair<NativeString, NativeString> SplitFolderAndName(const NativeString& path) {
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == NativeString::npos) {
        return {".", path};
    }
    NativeString folder = path.substr(0, slash);
    if (folder.empty()) {
        folder = "/";
    }
    return {folder, path.substr(slash + 1)};
}

// The target of link `name` in `folder_fd`; false with errno set on failure.
bool ReadLink(int folder_fd, const std::string& name, std::string& target) {
    target.assign(256, '\0');
    for (;;) {
        const ssize_t length =
            Calls().readlinkat(folder_fd, name.c_str(), target.data(), target.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            if (target.empty()) {
                errno = ENOENT;
                return false;
            }
            return true;
        }
        target.resize(target.size() * 2);
    }
}

std::atomic<unsigned> g_temp_counter{0};

// The temporary files of the saves under way, for RemoveTemporaryFileOfSave
// (several at once when files are saved together): each slot is its folder's
// descriptor (-1 when the slot holds none) and its name. A signal handler
// reads them, so they are plain memory and lock-free atomics; a slot is
// claimed before it is filled.
constexpr std::size_t kTempSlots = 8;
struct TempSlot {
    std::atomic<bool> claimed{false};
    std::atomic<int> folder{-1};
    char name[64] = {};
};
TempSlot g_tempSlots[kTempSlots];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Makes `name` in `folder_fd` a temporary file a signal removes, before it
// is made, so that none is left at any moment; the slot it takes, or -1 when
// every slot is taken (the file is then left to the failure paths alone).
int PublishTempFile(int folder_fd, const std::string& name) {
    for (std::size_t i = 0; i < kTempSlots; ++i) {
        bool free = false;
        if (g_tempSlots[i].claimed.compare_exchange_strong(free, true)) {
            const std::size_t length = std::min(name.size(), sizeof g_tempSlots[i].name - 1);
            std::memcpy(g_tempSlots[i].name, name.data(), length);
            g_tempSlots[i].name[length] = '\0';
            g_tempSlots[i].folder.store(folder_fd);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ForgetTempFile(int slot) {
    if (slot >= 0) {
        g_tempSlots[slot].folder.store(-1);
        g_tempSlots[slot].claimed.store(false);
    }
}

// Creates a new, empty temporary file with `mode` in `folder_fd`; its name
// into `name`, the slot it is published in into `slot`.
UniqueFd CreateTempFile(int folder_fd, mode_t mode, std::string& name, int& slot) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = posix::TempFileName(::getpid(), g_temp_counter.fetch_add(1));
        slot = PublishTempFile(folder_fd, name);
        UniqueFd fd(
            Calls().openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.valid()) {
            return fd;
        }
        const int error = errno;
        ForgetTempFile(std::exchange(slot, -1));
        if (error != EEXIST) {
            errno = error;
            return fd;
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

// What stands at the place a file is saved to.
struct Target {
    enum class Kind { kNothing, kFile, kFolder, kLink, kSpecial };
    // kLink: a link to a file, or a link to nothing yet (the file it names
    // is made, as the shell's ">" makes it).
    Kind kind = Kind::kNothing;
    mode_t permissions = 0;  // of a file, or of the file a link leads to
};

// Whether a link `link` that leads nowhere yet, in the folder of `folder_fd`,
// may be followed to make the file it names. In a folder that everybody may
// write to and nobody may empty of another's files (/tmp), the kernel follows
// a link only for its owner or the folder's (fs.protected_symlinks); a link
// planted there by another user would make a run of root create a file of
// that user's choosing.
bool MayFollowDangling(int folder_fd, const struct stat& link) {
    struct stat folder;
    if (Calls().fstat(folder_fd, &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Throws FileError naming `reported` when links lead round in a loop, when a
// link cannot be followed for another reason than leading nowhere (the
// kernel refused it, as the shell's ">" would be refused), and for a link
// that leads nowhere that MayFollowDangling refuses.
Target LookAtTarget(int folder_fd, const std::string& name, const NativeString& reported) {
    struct stat info;
    if (Calls().fstatat(folder_fd, name.c_str(), &info, 0) != 0) {
        const int error = errno;
        if (error == ELOOP) {
            ThrowWriteError(ELOOP, reported);
        }
        struct stat link;
        const bool is_link =
            Calls().fstatat(folder_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode);
        if (!is_link) {
            return {Target::Kind::kNothing, 0};
        }
        if (error != ENOENT) {
            ThrowWriteError(error, reported);
        }
        if (!MayFollowDangling(folder_fd, link)) {
            ThrowWriteError(EACCES, reported);
        }
        return {Target::Kind::kLink, 0};
    }
    Target target;
    target.permissions = info.st_mode & 07777;
    if (S_ISDIR(info.st_mode)) {
        target.kind = Target::Kind::kFolder;
    } else if (!S_ISREG(info.st_mode)) {
        target.kind = Target::Kind::kSpecial;
    } else {
        struct stat link;
        const bool is_link =
            Calls().fstatat(folder_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode);
        target.kind = is_link ? Target::Kind::kLink : Target::Kind::kFile;
    }
    return target;
}

// What stands at `name` in `folder_fd` when only a regular file may
// (Staging::kRegularFile): the name itself is looked at, never what a link
// leads to, and nothing is opened, so a FIFO cannot hold the program up.
Target LookAtRegularTarget(int folder_fd, const std::string& name, const NativeString& reported) {
    struct stat info;
    if (Calls().fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return {Target::Kind::kNothing, 0};
        }
        ThrowWriteError(errno, reported);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(FileError::Cause::kAccessDenied, PathToText(reported), EINVAL);
    }
    return {Target::Kind::kFile, static_cast<mode_t>(info.st_mode & 07777)};
}

// The path of the file link `name` in `folder` leads to.
NativeString LinkTarget(int folder_fd, const NativeString& folder, const std::string& name,
                        const NativeString& reported) {
    std::string target;
    if (!ReadLink(folder_fd, name, target)) {
        ThrowWriteError(errno, reported);
    }
    if (target.front() != kSeparator) {
        target = folder + kSeparator + target;
    }
    return target;
}

constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP

// Open for `path`, where a link led on to it from `stage.reported`.
void OpenAt(staging::Stage& stage, const NativeString& path, Staging staging, int links_left) {
    const NativeString& reported = stage.reported;
    const auto [folder, name] = SplitFolderAndName(path);
    if (name.empty()) {
        ThrowWriteError(path.empty() ? ENOENT : EISDIR, reported);
    }
    UniqueFd folder_fd(OpenNative(folder, kPassThroughFlags));
    if (!folder_fd.valid()) {
        ThrowWriteError(errno, reported);
    }
    Target target;
    if (staging == Staging::kFollowLinks) {
        target = LookAtTarget(folder_fd.get(), name, reported);
    } else if (staging == Staging::kRegularFile) {
        target = LookAtRegularTarget(folder_fd.get(), name, reported);
    }
    switch (target.kind) {
        case Target::Kind::kFolder:
            ThrowWriteError(EISDIR, reported);
        case Target::Kind::kSpecial: {
            // A device, FIFO or socket (/dev/stdout, a pipe) cannot be
            // replaced without destroying it; it is written in place.
            const int fd = Calls().openat(folder_fd.get(), name.c_str(), O_WRONLY | O_CLOEXEC, 0);
            if (fd < 0) {
                ThrowWriteError(errno, reported);
            }
            stage.file = fd;
            return;
        }
        case Target::Kind::kLink:
            // Replace (or make) the file the link leads to, and keep the link.
            if (links_left == 0) {
                ThrowWriteError(ELOOP, reported);
            }
            OpenAt(stage, LinkTarget(folder_fd.get(), folder, name, reported), staging,
                   links_left - 1);
            return;
        case Target::Kind::kNothing:
        case Target::Kind::kFile:
            break;
    }
    // What a process killed while it saved here left behind goes first.
    posix::RemoveLeftTempFiles(folder_fd.get());
    std::string temp_name;
    const mode_t mode = staging == Staging::kPrivate ? 0600 : 0666;
    UniqueFd temp = CreateTempFile(folder_fd.get(), mode, temp_name, stage.slot);
    if (!temp.valid()) {
        ThrowWriteError(errno, reported);
    }
    stage.folder = folder_fd.Release();
    stage.file = temp.Release();
    stage.temp = temp_name;
    stage.target = name;
    if (target.kind == Target::Kind::kFile) {
        // The new file replaces the old one, so it keeps its permissions.
        Calls().fchmod(static_cast<int>(stage.file), target.permissions);
    }
}

// Holds back the signals that end a program for its lifetime, so that its
// handler (or the default action) comes only once the files are all renamed.
// The signals a fault raises stay: holding them would hang the program. The
// mask is the calling thread's: the threads of the scan are over by the time
// files are saved.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigfillset(&held);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
            sigdelset(&held, fault);
        }
        m_held = ::pthread_sigmask(SIG_BLOCK, &held, &m_before) == 0;
    }
    ~HeldSignals() {
        if (m_held) {
            ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
        }
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t m_before{};
    bool m_held = false;
};

// Whether every stage's temporary file lies in one folder.
bool InOneFolder(const std::vector<staging::Stage*>& stages) {
    struct stat first;
    if (Calls().fstat(static_cast<int>(stages.front()->folder), &first) != 0) {
        return false;
    }
    for (const staging::Stage* stage : stages) {
        struct stat info;
        if (Calls().fstat(static_cast<int>(stage->folder), &info) != 0 ||
            info.st_dev != first.st_dev || info.st_ino != first.st_ino) {
            return false;
        }
    }
    return true;
}

// Lets go of a stage whose temporary file is now its target.
void Renamed(staging::Stage& stage) {
    stage.temp.clear();
    ForgetTempFile(std::exchange(stage.slot, -1));
    Calls().close(static_cast<int>(std::exchange(stage.folder, -1)));
}

// Keeps the old file of `entry` under its backup name: a second name of the
// file where the system has them, else the file itself moved aside.
bool KeepOldFile(int folder, const posix::CommitEntry& entry) {
    const char* const target = entry.target.c_str();
    const char* const backup = entry.backup.c_str();
    return Calls().linkat(folder, target, folder, backup, 0) == 0 ||
           (errno != EEXIST && Calls().renameat(folder, target, folder, backup) == 0);
}

// Puts back what the renames of `stages` done so far changed, stage by
// stage (each in its own folder).
bool PutBackEach(const std::vector<staging::Stage*>& stages,
                 const std::vector<posix::CommitEntry>& entries) {
    bool all_back = true;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        all_back =
            posix::PutBackCommit(static_cast<int>(stages[i]->folder), {entries[i]}) && all_back;
    }
    return all_back;
}

}  // namespace

namespace staging {

void RenameTogether(const std::vector<Stage*>& all) {
    std::vector<Stage*> stages;
    for (Stage* stage : all) {
        if (!stage->temp.empty()) {
            stages.push_back(stage);
        }
    }
    if (stages.size() < 2) {
        for (Stage* stage : stages) {
            Rename(*stage);
        }
        return;
    }
    const HeldSignals held;
    std::vector<posix::CommitEntry> entries;
    for (const Stage* stage : stages) {
        posix::CommitEntry entry{stage->target, {}};
        struct stat info;
        if (Calls().fstatat(static_cast<int>(stage->folder), entry.target.c_str(), &info,
                            AT_SYMLINK_NOFOLLOW) == 0) {
            entry.backup = posix::TempFileName(::getpid(), g_temp_counter.fetch_add(1));
        } else if (errno != ENOENT) {
            ThrowWriteError(errno, stage->reported);
        }
        entries.push_back(std::move(entry));
    }
    const bool recorded = InOneFolder(stages);
    const int first_folder = static_cast<int>(stages.front()->folder);
    if (recorded && !posix::WriteCommitMarker(first_folder, entries)) {
        ThrowWriteError(errno, stages.front()->reported);
    }
    std::size_t step = 0;
    bool kept = true;
    for (; step < stages.size(); ++step) {
        const bool has_old = !entries[step].backup.empty();
        if (has_old && !KeepOldFile(static_cast<int>(stages[step]->folder), entries[step])) {
            kept = false;
            break;
        }
    }
    if (kept) {
        for (step = 0; step < stages.size(); ++step) {
            const int folder = static_cast<int>(stages[step]->folder);
            if (Calls().renameat(folder, stages[step]->temp.c_str(), folder,
                                 entries[step].target.c_str()) != 0) {
                break;
            }
            // The temporary file is the target now: a put-back must not
            // remove a file of that name again.
            stages[step]->temp.clear();
        }
    }
    if (!kept || step < stages.size()) {
        const int error = errno;
        // The stages keep their folders open until the caller removes them.
        const bool all_back =
            recorded ? posix::PutBackCommit(first_folder, entries) : PutBackEach(stages, entries);
        if (recorded && all_back) {
            posix::RemoveCommitMarker(first_folder);
        }
        ThrowWriteError(error, stages[step]->reported);
    }
    if (recorded) {
        posix::RemoveCommitMarker(first_folder);
    }
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (!entries[i].backup.empty()) {
            Calls().unlinkat(static_cast<int>(stages[i]->folder), entries[i].backup.c_str(), 0);
        }
        Renamed(*stages[i]);
    }
}

void Open(Stage& stage, const NativeString& path, Staging staging) {
    stage.reported = path;
    OpenAt(stage, path, staging, kMostLinks);
}

void OpenIn(Stage& stage, int folder, const NativeString& name, const NativeString& reported) {
    stage.reported = reported;
    if (name.empty() || name == "." || name == ".." ||
        name.find(kSeparator) != NativeString::npos) {
        ThrowWriteError(EINVAL, reported);
    }
    UniqueFd folder_fd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!folder_fd.valid()) {
        ThrowWriteError(errno, reported);
    }
    posix::RemoveLeftTempFiles(folder_fd.get());
    std::string temp_name;
    UniqueFd temp = CreateTempFile(folder_fd.get(), 0600, temp_name, stage.slot);
    if (!temp.valid()) {
        ThrowWriteError(errno, reported);
    }
    stage.folder = folder_fd.Release();
    stage.file = temp.Release();
    stage.temp = temp_name;
    stage.target = name;
}

void Write(Stage& stage, TextView data) {
    const int fd = static_cast<int>(stage.file);
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = Calls().write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowWriteError(errno, stage.reported);
        }
        if (written == 0) {
            ThrowWriteError(ENOSPC, stage.reported);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

void Close(Stage& stage) {
    const int fd = static_cast<int>(std::exchange(stage.file, -1));
    if (!stage.temp.empty() && Calls().fsync(fd) != 0) {
        const int error = errno;
        Calls().close(fd);
        ThrowWriteError(error, stage.reported);
    }
    if (Calls().close(fd) != 0) {
        ThrowWriteError(errno, stage.reported);
    }
}

void Rename(Stage& stage) {
    if (stage.temp.empty()) {
        return;
    }
    const int folder = static_cast<int>(stage.folder);
    if (Calls().renameat(folder, stage.temp.c_str(), folder, stage.target.c_str()) != 0) {
        ThrowWriteError(errno, stage.reported);
    }
    Renamed(stage);
}

void Remove(Stage& stage) noexcept {
    const int saved = errno;
    if (stage.file >= 0) {
        Calls().close(static_cast<int>(std::exchange(stage.file, -1)));
    }
    if (!stage.temp.empty()) {
        Calls().unlinkat(static_cast<int>(stage.folder), stage.temp.c_str(), 0);
        stage.temp.clear();
    }
    ForgetTempFile(std::exchange(stage.slot, -1));
    if (stage.folder >= 0) {
        Calls().close(static_cast<int>(std::exchange(stage.folder, -1)));
    }
    errno = saved;
}

}  // namespace staging

void RemoveTemporaryFileOfSave() noexcept {
    for (TempSlot& slot : g_tempSlots) {
        const int folder = slot.folder.exchange(-1);
        if (folder >= 0) {
            // unlinkat itself: the table may hold a test's function.
            ::unlinkat(folder, slot.name, 0);
        }
    }
}

}  // namespace korvel::fs
