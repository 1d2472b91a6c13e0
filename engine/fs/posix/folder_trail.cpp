// The Linux side of FolderTrail: a descriptor per folder on the trail, at
// most kMostOpen of them open at once (fewer once the system ran short), and
// the identity of every folder entered.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"
#include "fs/posix/virtual_file_system.h"

namespace korvel::fs {

using posix::Calls;
using posix::IsVirtualFileSystemType;
using posix::kPassThroughFlags;
using posix::UniqueFd;

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The identity of open folder `fd`; false with errno set on failure.
bool IdentityOf(int fd, FolderId& id) {
    struct stat info;
    if (Calls().fstat(fd, &info) != 0) {
        return false;
    }
    id = FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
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

    // Takes over folder descriptor `fd`; false (fd closed, errno set) when it
    // cannot be listed.
    bool Adopt(UniqueFd fd) {
        Close();
        m_dir = Calls().fdopendir(fd.get());
        if (m_dir == nullptr) {
            return false;
        }
        fd.Release();
        m_listed = false;
        return true;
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

// Opens `name` in folder `folder_fd` for listing, with its identity.
// Invalid (errno set) on failure.
OpenFolder OpenListed(int folder_fd, const char* name, FolderId& id) {
    UniqueFd fd(Calls().openat(folder_fd, name, kListFlags, 0));
    OpenFolder folder;
    if (fd.valid() && IdentityOf(fd.get(), id)) {
        folder.Adopt(std::move(fd));
    }
    return folder;
}

// The same for native path `path`, of any length.
OpenFolder OpenListedByPath(const NativeString& path, FolderId& id) {
    UniqueFd fd(posix::OpenNative(path, kListFlags));
    OpenFolder folder;
    if (fd.valid() && IdentityOf(fd.get(), id)) {
        folder.Adopt(std::move(fd));
    }
    return folder;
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

}  // namespace

struct FolderTrail::State {
    struct Level {
        std::size_t name_begin = 0;  // where the folder's name starts in m_path
        std::size_t path_end = 0;    // where the folder's path ends in m_path
        FolderId id;
        OpenFolder folder;  // closed, to keep the bound, when not valid
    };
    std::vector<Level> levels;
    std::size_t open = 0;
    // How many folders may stay open: lowered when the system runs short.
    std::size_t most_open = kMostOpen;
    // Every folder entered, on the trail or left.
    std::unordered_set<FolderId, FolderIdHash> entered;
    bool first_is_virtual = false;  // the first folder's file system, see IsVirtual
    std::uint64_t device_folder = 0;

    bool Holds(const FolderId& id) const {
        for (const Level& level : levels) {
            if (level.id == id) {
                return true;
            }
        }
        return false;
    }

    // True when open folder `fd`, identity `id`, entered from the innermost
    // folder, belongs to a virtual file system. Only a change of device can
    // change the file system, so statfs is asked only then.
    bool IsVirtual(int fd, const FolderId& id) const {
        if (id.device == levels.back().id.device) {
            return levels.size() == 1 && first_is_virtual;
        }
        return IsVirtualAt(fd, id);
    }

    bool IsVirtualAt(int fd, const FolderId& id) const {
        if (device_folder != 0 && id.device == device_folder) {
            return true;
        }
        struct statfs info;
        return Calls().fstatfs(fd, &info) == 0 && IsVirtualFileSystemType(info.f_type);
    }

    void Push(std::size_t name_begin, std::size_t path_end, FolderId id, OpenFolder folder) {
        levels.push_back(Level{name_begin, path_end, id, std::move(folder)});
        ++open;
        entered.insert(id);
        KeepBound();
    }

    void Close(Level& level) {
        if (level.folder.valid()) {
            level.folder.Close();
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
        for (std::size_t i = first; open > most_open && i + kept_inside < levels.size(); ++i) {
            Close(levels[i]);
        }
    }

    // Before the innermost folder is left, once the system ran short: when
    // the folder above it was closed, it is reopened as the innermost one's
    // "..", so that so few descriptors do not mean a walk from the root for
    // every level on the way back. A folder entered through a link has
    // another "..", which the identity tells; it is reopened by its path
    // when needed.
    void OpenParentFromInnermost() {
        const std::size_t count = levels.size();
        if (most_open >= kMostOpen || count < 2 || levels[count - 2].folder.valid() ||
            !levels[count - 1].folder.valid()) {
            return;
        }
        FolderId id;
        OpenFolder parent = OpenListed(levels[count - 1].folder.fd(), "..", id);
        if (parent.valid() && id == levels[count - 2].id) {
            levels[count - 2].folder = std::move(parent);
            ++open;
        }
    }

    // After an open failed for want of descriptors or memory: closes every
    // folder the trail keeps, and keeps fewer from now on. True when the
    // failure (errno) was such a shortage, so that a retry by path may work.
    bool MakeRoom() {
        const int error = errno;
        if (!IsResourceShortage(error)) {
            return false;
        }
        most_open = std::max<std::size_t>(1, open / 2);
        for (Level& level : levels) {
            Close(level);
        }
        errno = error;
        return true;
    }

    // Makes sure level `index` is open, reopening it name by name from the
    // nearest open folder above it, or by its path when none is; it must
    // still be the folder it was. False with errno set on failure.
    bool Reopen(std::size_t index, const NativeString& path) {
        if (levels[index].folder.valid()) {
            return true;
        }
        FolderId id;
        OpenFolder reopened = ReopenFromAbove(index, path, id);
        if (!reopened.valid() && MakeRoom()) {
            reopened = OpenListedByPath(path.substr(0, levels[index].path_end), id);
        }
        if (!reopened.valid()) {
            return false;
        }
        if (id != levels[index].id) {
            errno = ENOENT;  // the folder that was there is gone
            return false;
        }
        levels[index].folder = std::move(reopened);
        ++open;
        KeepBound();
        return true;
    }

    OpenFolder ReopenFromAbove(std::size_t index, const NativeString& path, FolderId& id) const {
        std::size_t from = index;
        while (from > 0 && !levels[from].folder.valid()) {
            --from;
        }
        if (!levels[from].folder.valid()) {
            return OpenListedByPath(path.substr(0, levels[index].path_end), id);
        }
        // Through the folders in between without reading them.
        UniqueFd passed;
        int folder = levels[from].folder.fd();
        for (std::size_t i = from + 1; i < index; ++i) {
            const std::string name = NameOf(levels[i], path);
            passed = UniqueFd(Calls().openat(folder, name.c_str(), kPassThroughFlags, 0));
            if (!passed.valid()) {
                return OpenFolder();
            }
            folder = passed.get();
        }
        return OpenListed(folder, NameOf(levels[index], path).c_str(), id);
    }

    static std::string NameOf(const Level& level, const NativeString& path) {
        return path.substr(level.name_begin, level.path_end - level.name_begin);
    }
};

FolderTrail::FolderTrail() : m_state(std::make_unique<State>()) {}

FolderTrail::~FolderTrail() = default;

std::size_t FolderTrail::Depth() const {
    return m_state->levels.size();
}

FolderTrail::Entered FolderTrail::EnterFirst(const NativeString& path) {
    FolderId id;
    OpenFolder folder = OpenListedByPath(path, id);
    if (!folder.valid()) {
        const int error = errno;
        if (error == ENOENT) {
            return {Step::kMissing, error};
        }
        return {error == ENOTDIR ? Step::kNotAFolder : Step::kFailed, error};
    }
    State& state = *m_state;
    state.device_folder = DeviceFolderDevice();
    state.first_is_virtual = state.IsVirtualAt(folder.fd(), id);
    m_path = path;
    const std::size_t slash = path.rfind(kNativeSeparator);
    const std::size_t name_begin = slash == NativeString::npos ? 0 : slash + 1;
    state.Push(name_begin, m_path.size(), id, std::move(folder));
    return {};
}

FolderTrail::Entered FolderTrail::Enter(const NativeString& name) {
    State& state = *m_state;
    if (!state.Reopen(state.levels.size() - 1, m_path)) {
        return {Step::kFailed, errno};
    }
    FolderId id;
    OpenFolder folder = OpenListed(state.levels.back().folder.fd(), name.c_str(), id);
    if (!folder.valid() && state.MakeRoom()) {
        NativeString sub = m_path;
        if (sub.empty() || sub.back() != kNativeSeparator) {
            sub += kNativeSeparator;
        }
        sub += name;
        folder = OpenListedByPath(sub, id);
    }
    if (!folder.valid()) {
        return {Step::kFailed, errno};
    }
    if (state.Holds(id)) {
        return {Step::kAlreadyOnTrail, 0};
    }
    if (state.entered.count(id) != 0) {
        return {Step::kAlreadyEntered, 0};
    }
    if (state.IsVirtual(folder.fd(), id)) {
        return {Step::kVirtualFileSystem, 0};
    }
    // The root's path already ends in its separator.
    if (m_path.empty() || m_path.back() != kNativeSeparator) {
        m_path += kNativeSeparator;
    }
    const std::size_t name_begin = m_path.size();
    m_path += name;
    state.Push(name_begin, m_path.size(), id, std::move(folder));
    return {};
}

void FolderTrail::Leave() {
    State& state = *m_state;
    state.OpenParentFromInnermost();
    state.Close(state.levels.back());
    state.levels.pop_back();
    m_path.resize(state.levels.empty() ? 0 : state.levels.back().path_end);
}

FolderTrail::Listing FolderTrail::List(const std::function<bool(const FolderEntry&)>& wanted,
                                       bool file_identities) {
    State& state = *m_state;
    Listing listing;
    if (!state.Reopen(state.levels.size() - 1, m_path)) {
        listing.error = errno;
        return listing;
    }
    DIR* dir = state.levels.back().folder.StartListing();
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
