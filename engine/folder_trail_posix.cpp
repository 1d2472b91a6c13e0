// The Linux side of FolderTrail: a descriptor per folder on the trail, at
// most kMostOpen of them open at once.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "file_system.h"
#include "posix_calls.h"
#include "posix_fd.h"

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

}  // namespace

struct FolderTrail::State {
    struct Level {
        std::size_t name_begin = 0;  // where the folder's name starts in path_
        std::size_t path_end = 0;    // where the folder's path ends in path_
        FolderId id;
        UniqueFd fd;  // invalid while closed to keep the bound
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

    void Push(std::size_t name_begin, std::size_t path_end, FolderId id, UniqueFd fd) {
        levels.push_back(Level{name_begin, path_end, id, std::move(fd)});
        ++open;
        KeepBound();
    }

    void Close(Level& level) {
        if (level.fd.valid()) {
            level.fd.Reset();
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
        if (levels[index].fd.valid()) {
            return true;
        }
        std::size_t from = index;
        while (!levels[from].fd.valid()) {
            --from;  // the first level is never closed
        }
        UniqueFd fd;
        int folder = levels[from].fd.get();
        for (std::size_t i = from + 1; i <= index; ++i) {
            const Level& level = levels[i];
            const std::string name =
                path.substr(level.name_begin, level.path_end - level.name_begin);
            UniqueFd next(Calls().openat(folder, name.c_str(),
                                         i == index ? kListFlags : kPassThroughFlags, 0));
            if (!next.valid()) {
                return false;
            }
            fd = std::move(next);
            folder = fd.get();
        }
        FolderId id;
        if (!IdentityOf(fd.get(), id)) {
            return false;
        }
        if (id != levels[index].id) {
            errno = ENOENT;  // the folder that was there is gone
            return false;
        }
        levels[index].fd = std::move(fd);
        ++open;
        KeepBound();
        return true;
    }
};

FolderTrail::FolderTrail() : state_(std::make_unique<State>()) {}

FolderTrail::~FolderTrail() = default;

std::size_t FolderTrail::Depth() const {
    return state_->levels.size();
}

FolderTrail::Step FolderTrail::EnterFirst(const NativeString& path, int& error) {
    UniqueFd fd(posix::OpenNative(path, kListFlags));
    FolderId id;
    if (!fd.valid() || !IdentityOf(fd.get(), id)) {
        error = errno;
        if (error == ENOENT) {
            return Step::kMissing;
        }
        return error == ENOTDIR ? Step::kNotAFolder : Step::kFailed;
    }
    path_ = path;
    const std::size_t slash = path.rfind(kNativeSeparator);
    const std::size_t name_begin = slash == NativeString::npos ? 0 : slash + 1;
    state_->Push(name_begin, path_.size(), id, std::move(fd));
    return Step::kEntered;
}

FolderTrail::Step FolderTrail::Enter(const NativeString& name, int& error) {
    State& state = *state_;
    if (!state.Reopen(state.levels.size() - 1, path_)) {
        error = errno;
        return Step::kFailed;
    }
    UniqueFd fd(Calls().openat(state.levels.back().fd.get(), name.c_str(), kListFlags, 0));
    FolderId id;
    if (!fd.valid() || !IdentityOf(fd.get(), id)) {
        error = errno;
        return Step::kFailed;
    }
    if (state.Holds(id)) {
        return Step::kAlreadyOnTrail;
    }
    // The root's path already ends in its separator.
    if (path_.empty() || path_.back() != kNativeSeparator) {
        path_ += kNativeSeparator;
    }
    const std::size_t name_begin = path_.size();
    path_ += name;
    state.Push(name_begin, path_.size(), id, std::move(fd));
    return Step::kEntered;
}

void FolderTrail::Leave() {
    State& state = *state_;
    state.Close(state.levels.back());
    state.levels.pop_back();
    path_.resize(state.levels.empty() ? 0 : state.levels.back().path_end);
}

bool FolderTrail::List(const std::function<bool(const FolderEntry&)>& wanted,
                       std::vector<FolderEntry>& entries, int& error) {
    State& state = *state_;
    if (!state.Reopen(state.levels.size() - 1, path_)) {
        error = errno;
        return false;
    }
    // The listing gets a descriptor of its own: closing it must leave the
    // folder's own open for entering its subfolders.
    UniqueFd listed_fd(Calls().dup(state.levels.back().fd.get()));
    DIR* dir = listed_fd.valid() ? Calls().fdopendir(listed_fd.get()) : nullptr;
    if (dir == nullptr) {
        error = errno;
        return false;
    }
    listed_fd.Release();
    // The copy shares the folder's position, which an earlier listing left
    // at the end.
    ::rewinddir(dir);
    const int dir_fd = ::dirfd(dir);
    bool complete = true;
    for (;;) {
        errno = 0;
        const struct dirent* listed = Calls().readdir(dir);
        if (listed == nullptr) {
            if (errno != 0) {
                error = errno;
                complete = false;
            }
            break;
        }
        if (IsDotOrDotDot(listed->d_name)) {
            continue;
        }
        FolderEntry entry{listed->d_name, KindOf(*listed, dir_fd)};
        if (wanted(entry)) {
            entries.push_back(std::move(entry));
        }
    }
    Calls().closedir(dir);
    return complete;
}

}  // namespace korvel::fs
