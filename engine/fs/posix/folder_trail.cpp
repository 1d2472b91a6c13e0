// The Linux side of FolderTrail: a descriptor per folder on the trail, at
// most kMostOpen of them open at once (fewer once the system ran short).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/folder_trail_side.h"
#include "fs/path_names.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"
#include "fs/posix/virtual_file_system.h"
#include "fs/system_result.h"

namespace korvel::fs {

using posix::Calls;
using posix::IsVirtualFileSystemType;
using posix::kPassThroughFlags;
using posix::UniqueFd;

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The identity of open folder `fd`.
Result<FolderId> FolderIdOf(int fd) {
    struct stat info;
    if (Calls().fstat(fd, &info) != 0) {
        return SystemError{errno};
    }
    return FolderId{static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
}

// The kind of `name` in folder `folder_fd`, links followed.
EntryKind KindAt(int folder_fd, const char* name) {
    struct stat info;
    if (Calls().fstatat(folder_fd, name, &info, 0) != 0) {
        return EntryKind::kOther;  // a broken link, or gone since it was listed
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::kFolder;
    }
    return S_ISREG(info.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

EntryKind KindOf(const struct dirent& listed, int folder_fd) {
    switch (listed.d_type) {
        case DT_DIR:
            return EntryKind::kFolder;
        case DT_REG:
            return EntryKind::kFile;
        case DT_LNK:
        case DT_UNKNOWN:
            // Only these need a look at the entry itself.
            return KindAt(folder_fd, listed.d_name);
        default:
            return EntryKind::kOther;
    }
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An open folder, ready to be listed and to open names below it.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder() { Close(); }
    OpenFolder(OpenFolder&& other) noexcept
        : m_dir(std::exchange(other.m_dir, nullptr)), m_listed(other.m_listed) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept {
        if (this != &other) {
            Close();
            m_dir = std::exchange(other.m_dir, nullptr);
            m_listed = other.m_listed;
        }
        return *this;
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Folder descriptor `fd`, ready to be listed; the error closes `fd`.
    static Result<OpenFolder> Adopt(UniqueFd fd) {
        OpenFolder folder;
        folder.m_dir = Calls().fdopendir(fd.get());
        if (folder.m_dir == nullptr) {
            return SystemError{errno};
        }
        fd.Release();
        return Result<OpenFolder>(std::move(folder));
    }

    bool valid() const { return m_dir != nullptr; }
    int fd() const { return ::dirfd(m_dir); }

    // The listing, from its first entry even when listed before.
    DIR* StartListing() {
        if (m_listed) {
            ::rewinddir(m_dir);
        }
        m_listed = true;
        return m_dir;
    }

    void Close() {
        if (m_dir != nullptr) {
            Calls().closedir(std::exchange(m_dir, nullptr));
        }
    }

private:
    DIR* m_dir = nullptr;
    bool m_listed = false;
};

// A folder open for listing, with its identity.
struct Listed {
    OpenFolder folder;
    FolderId id;
};

// Folder descriptor `fd`, just opened (invalid when the open failed), for
// listing.
Result<Listed> ListedFrom(UniqueFd fd) {
    if (!fd.valid()) {
        return SystemError{errno};
    }
    const Result<FolderId> id = FolderIdOf(fd.get());
    if (!id) {
        return SystemError{id.error()};
    }
    Result<OpenFolder> folder = OpenFolder::Adopt(std::move(fd));
    if (!folder) {
        return SystemError{folder.error()};
    }
    return Listed{std::move(*folder), *id};
}

// Opens `name` in folder `folder_fd` for listing.
Result<Listed> OpenListed(int folder_fd, const char* name) {
    return ListedFrom(UniqueFd(Calls().openat(folder_fd, name, kListFlags, 0)));
}

// The same for native path `path`, of any length.
Result<Listed> OpenListedByPath(const NativeString& path) {
    return ListedFrom(UniqueFd(posix::OpenNative(path, kListFlags)));
}

// The device of the system's device folder, "/dev", when it is a file
// system of its own (devtmpfs, or the tmpfs a container mounts there, whose
// type tells nothing); 0 otherwise.
std::uint64_t DeviceFolderDevice() {
    struct stat dev;
    struct stat root;
    if (Calls().fstatat(AT_FDCWD, "/dev", &dev, 0) != 0 ||
        Calls().fstatat(AT_FDCWD, "/", &root, 0) != 0 || dev.st_dev == root.st_dev) {
        return 0;
    }
    return static_cast<std::uint64_t>(dev.st_dev);
}

// `path` with every link resolved; empty when that fails (a path beyond
// PATH_MAX among others).
NativeString RealPath(const NativeString& path) {
    char* const real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    NativeString resolved(real);
    std::free(real);
    return resolved;
}

}  // namespace

struct FolderTrail::Side::State {
    // The folders of the trail's levels, one for each; closed, to keep the
    // bound, when not valid.
    std::vector<OpenFolder> folders;
    OpenFolder opened;  // opened last, not yet on the trail
    std::size_t open = 0;
    // How many folders may stay open: lowered when the system runs short.
    std::size_t most_open = kMostOpen;
    bool first_is_virtual = false;  // the first folder's file system, see IsVirtual
    NativeString first_real;        // the first folder's path, links resolved; empty: unknown
    std::uint64_t device_folder = 0;

    bool IsVirtualAt(int fd, const FolderId& id) const {
        if (device_folder != 0 && id.device == device_folder) {
            return true;
        }
        struct statfs info;
        return Calls().fstatfs(fd, &info) == 0 && IsVirtualFileSystemType(info.f_type);
    }

    void Close(OpenFolder& folder) {
        if (folder.valid()) {
            folder.Close();
            --open;
        }
    }

    // Closes the shallowest open folders until at most most_open are open.
    // The innermost two are the ones the walk works in, and the first is
    // where reopening starts; once the system ran short, only the innermost
    // is sure to stay.
    void KeepBound() {
        const bool short_of_room = most_open < kMostOpen;
        const std::size_t first = short_of_room ? 0 : 1;
        const std::size_t kept_inside = short_of_room && most_open < 2 ? 1 : 2;
        for (std::size_t i = first; open > most_open && i + kept_inside < folders.size(); ++i) {
            Close(folders[i]);
        }
    }

    // Before the innermost folder is left, once the system ran short: when
    // the folder above it was closed, it is reopened as the innermost one's
    // "..", so that so few descriptors do not mean a walk from the root for
    // every level on the way back. A folder entered through a link has
    // another "..", which the identity tells; it is reopened by its path
    // when needed.
    void OpenParentFromInnermost(const std::vector<Level>& levels) {
        const std::size_t count = folders.size();
        if (most_open >= kMostOpen || count < 2 || folders[count - 2].valid() ||
            !folders[count - 1].valid()) {
            return;
        }
        Result<Listed> parent = OpenListed(folders[count - 1].fd(), "..");
        if (parent && parent->id == levels[count - 2].id) {
            folders[count - 2] = std::move(parent->folder);
            ++open;
        }
    }

    // After an open failed with error number `error`: when that says the
    // system ran out of descriptors or memory, closes every folder the trail
    // keeps, keeps fewer from now on, and returns true, so that a retry by
    // path may work.
    bool MakeRoom(int error) {
        if (!IsResourceShortage(error)) {
            return false;
        }
        most_open = std::max<std::size_t>(1, open / 2);
        for (OpenFolder& folder : folders) {
            Close(folder);
        }
        return true;
    }

    // Makes sure level `index` is open, reopening it name by name from the
    // nearest open folder above it, or by its path when none is; it must
    // still be the folder it was.
    Result<void> Reopen(const std::vector<Level>& levels, std::size_t index,
                        const NativeString& path) {
        if (folders[index].valid()) {
            return {};
        }
        Result<Listed> reopened = ReopenFromAbove(levels, index, path);
        if (!reopened && MakeRoom(reopened.error())) {
            reopened = OpenListedByPath(path.substr(0, levels[index].path_end));
        }
        if (!reopened) {
            return SystemError{reopened.error()};
        }
        if (reopened->id != levels[index].id) {
            return SystemError{ENOENT};  // the folder that was there is gone
        }
        folders[index] = std::move(reopened->folder);
        ++open;
        KeepBound();
        return {};
    }

    Result<Listed> ReopenFromAbove(const std::vector<Level>& levels, std::size_t index,
                                   const NativeString& path) const {
        std::size_t from = index;
        while (from > 0 && !folders[from].valid()) {
            --from;
        }
        if (!folders[from].valid()) {
            return OpenListedByPath(path.substr(0, levels[index].path_end));
        }
        // Through the folders in between without reading them.
        UniqueFd passed;
        int folder = folders[from].fd();
        for (std::size_t i = from + 1; i < index; ++i) {
            const std::string name = NameOf(levels[i], path);
            passed = UniqueFd(Calls().openat(folder, name.c_str(), kPassThroughFlags, 0));
            if (!passed.valid()) {
                return SystemError{errno};
            }
            folder = passed.get();
        }
        return OpenListed(folder, NameOf(levels[index], path).c_str());
    }

    Result<void> ReopenInnermost(const FolderTrail& trail) {
        return Reopen(trail.m_levels, trail.m_levels.size() - 1, trail.m_path);
    }

    static std::string NameOf(const Level& level, const NativeString& path) {
        return path.substr(level.name_begin, level.path_end - level.name_begin);
    }
};

FolderTrail::Side::Side() : m_state(std::make_unique<State>()) {}

FolderTrail::Side::~Side() = default;

Result<FolderId> FolderTrail::Side::OpenFirst(const NativeString& path) {
    State& state = *m_state;
    Result<Listed> listed = OpenListedByPath(path);
    if (!listed) {
        return SystemError{listed.error()};
    }
    state.opened = std::move(listed->folder);
    state.device_folder = DeviceFolderDevice();
    state.first_is_virtual = state.IsVirtualAt(state.opened.fd(), listed->id);
    state.first_real = RealPath(path);
    return listed->id;
}

FolderTrail::Step FolderTrail::Side::StepOfFirst(const NativeString& /*path*/, int error) {
    if (error == ENOENT) {
        return Step::kMissing;
    }
    return error == ENOTDIR ? Step::kNotAFolder : Step::kFailed;
}

bool FolderTrail::Side::IsLinkWithinFirst(const FolderTrail& trail, const NativeString& name) {
    const State& state = *m_state;
    if (state.first_real.empty()) {
        return false;
    }
    // Links are few: the paths looked up for them cost little.
    const NativeString path = JoinPath(trail.m_path, name);
    struct stat info;
    if (Calls().fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(info.st_mode)) {
        return false;
    }
    const NativeString real = RealPath(path);
    return !real.empty() && IsWithin(real, state.first_real);
}

Result<FolderId> FolderTrail::Side::OpenInner(const FolderTrail& trail, const NativeString& name) {
    State& state = *m_state;
    if (const Result<void> reopened = state.ReopenInnermost(trail); !reopened) {
        return SystemError{reopened.error()};
    }
    Result<Listed> listed = OpenListed(state.folders.back().fd(), name.c_str());
    if (!listed && state.MakeRoom(listed.error())) {
        listed = OpenListedByPath(JoinPath(trail.m_path, name));
    }
    if (!listed) {
        return SystemError{listed.error()};
    }
    state.opened = std::move(listed->folder);
    return listed->id;
}

// Only a change of device can change the file system, so statfs is asked
// only then.
bool FolderTrail::Side::IsVirtual(const FolderTrail& trail, const FolderId& id) const {
    if (id.device == trail.m_levels.back().id.device) {
        return trail.m_levels.size() == 1 && m_state->first_is_virtual;
    }
    return m_state->IsVirtualAt(m_state->opened.fd(), id);
}

void FolderTrail::Side::Pushed(const FolderTrail& /*trail*/) {
    State& state = *m_state;
    state.folders.push_back(std::move(state.opened));
    ++state.open;
    state.KeepBound();
}

void FolderTrail::Side::Dropped() {
    m_state->opened.Close();
}

void FolderTrail::Side::Leaving(const FolderTrail& trail) {
    State& state = *m_state;
    state.OpenParentFromInnermost(trail.m_levels);
    state.Close(state.folders.back());
    state.folders.pop_back();
}

FolderTrail::Listing FolderTrail::Side::List(const FolderTrail& trail,
                                             const std::function<bool(const FolderEntry&)>& wanted,
                                             bool file_identities) {
    State& state = *m_state;
    Listing listing;
    if (const Result<void> reopened = state.ReopenInnermost(trail); !reopened) {
        listing.error = reopened.error();
        return listing;
    }
    DIR* dir = state.folders.back().StartListing();
    const int dir_fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const struct dirent* listed = Calls().readdir(dir);
        if (listed == nullptr) {
            listing.error = errno;
            return listing;
        }
        if (IsDotOrDotDot(listed->d_name)) {
            continue;
        }
        FolderEntry entry{listed->d_name, KindOf(*listed, dir_fd), std::nullopt};
        if (wanted(entry)) {
            if (file_identities && entry.kind == EntryKind::kFile) {
                // Beside its folder's descriptor: no walk of the whole path.
                struct stat info;
                if (Calls().fstatat(dir_fd, listed->d_name, &info, 0) == 0 &&
                    S_ISREG(info.st_mode)) {
                    entry.identity = posix::IdentityFromStat(info);
                }
            }
            listing.entries.push_back(std::move(entry));
        }
    }
}

}  // namespace korvel::fs
