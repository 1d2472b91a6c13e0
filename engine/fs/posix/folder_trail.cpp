// The Linux side of FolderTrail: a descriptor per folder on the trail, at
// most kMostOpen of them open at once.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/posix/posix_calls.h"
#include "fs/posix/posix_fd.h"

namespace korvel::fs {

using posix::Calls;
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

    bool Holds(const FolderId& id) const {
        for (const Level& level : levels) {
            if (level.id == id) {
                return true;
            }
        }
        return false;
    }

    void Push(std::size_t name_begin, std::size_t path_end, FolderId id, OpenFolder folder) {
        levels.push_back(Level{name_begin, path_end, id, std::move(folder)});
        ++open;
        KeepBound();
    }

    void Close(Level& level) {
        if (level.folder.valid()) {
            level.folder.Close();
            --open;
        }
    }

    // Closes the shallowest open folders below the first until at most
    // kMostOpen are open. The innermost two are the ones the walk works in;
    // the first is where every reopening starts.
    void KeepBound() {
        for (std::size_t i = 1; open > kMostOpen && i + 2 < levels.size(); ++i) {
            Close(levels[i]);
        }
    }

    // Makes sure level `index` is open, reopening it name by name from the
    // nearest open folder above it; it must still be the folder it was.
    // False with errno set on failure.
    bool Reopen(std::size_t index, const NativeString& path) {
        if (levels[index].folder.valid()) {
            return true;
        }
        std::size_t from = index;
        while (!levels[from].folder.valid()) {
            --from;  // the first level is never closed
        }
        // Through the folders in between without reading them.
        UniqueFd passed;
        int folder = levels[from].folder.fd();
        for (std::size_t i = from + 1; i < index; ++i) {
            const std::string name = NameOf(levels[i], path);
            passed = UniqueFd(Calls().openat(folder, name.c_str(), kPassThroughFlags, 0));
            if (!passed.valid()) {
                return false;
            }
            folder = passed.get();
        }
        FolderId id;
        OpenFolder reopened = OpenListed(folder, NameOf(levels[index], path).c_str(), id);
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
    UniqueFd fd(posix::OpenNative(path, kListFlags));
    FolderId id;
    OpenFolder folder;
    if (!fd.valid() || !IdentityOf(fd.get(), id) || !folder.Adopt(std::move(fd))) {
        const int error = errno;
        if (error == ENOENT) {
            return {Step::kMissing, error};
        }
        return {error == ENOTDIR ? Step::kNotAFolder : Step::kFailed, error};
    }
    m_path = path;
    const std::size_t slash = path.rfind(kNativeSeparator);
    const std::size_t name_begin = slash == NativeString::npos ? 0 : slash + 1;
    m_state->Push(name_begin, m_path.size(), id, std::move(folder));
    return {};
}

FolderTrail::Entered FolderTrail::Enter(const NativeString& name) {
    State& state = *m_state;
    if (!state.Reopen(state.levels.size() - 1, m_path)) {
        return {Step::kFailed, errno};
    }
    FolderId id;
    OpenFolder folder = OpenListed(state.levels.back().folder.fd(), name.c_str(), id);
    if (!folder.valid()) {
        return {Step::kFailed, errno};
    }
    if (state.Holds(id)) {
        return {Step::kAlreadyOnTrail, 0};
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
    state.Close(state.levels.back());
    state.levels.pop_back();
    m_path.resize(state.levels.empty() ? 0 : state.levels.back().path_end);
}

FolderTrail::Listing FolderTrail::List(const std::function<bool(const FolderEntry&)>& wanted) {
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
        FolderEntry entry{listed->d_name, KindOf(*listed, dir_fd)};
        if (wanted(entry)) {
            listing.entries.push_back(std::move(entry));
        }
    }
}

}  // namespace korvel::fs
