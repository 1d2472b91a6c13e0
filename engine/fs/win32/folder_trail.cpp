// The Windows side of FolderTrail. No handle stays open between calls: a
// folder is listed by its path and its identity (volume serial number and
// file index) checked each time it is used, so a folder replaced meanwhile is
// never taken for the one the walk entered; the identities of the folders
// entered keep a link from leading the walk into one twice. Holding no
// handles, the trail needs no rule for running out of them.
#include <windows.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/win32/win32_path.h"

namespace korvel::fs {

namespace {

using win32::OpenToLookAt;
using win32::UniqueHandle;

// What a folder path leads to, links followed.
struct Looked {
    bool opened = false;
    DWORD error = ERROR_SUCCESS;  // when not opened
    bool is_folder = false;
    bool is_file = false;  // a regular file
    FolderId id;
};

Looked LookAt(const NativeString& path) {
    Looked looked;
    const UniqueHandle handle = OpenToLookAt(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) {
        looked.error = ::GetLastError();
        return looked;
    }
    looked.opened = true;
    looked.is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    looked.is_file = !looked.is_folder && ::GetFileType(handle.get()) == FILE_TYPE_DISK;
    looked.id =
        FolderId{info.dwVolumeSerialNumber,
                 static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return looked;
}

// `name` inside folder `folder`; a root's path already ends in its separator.
NativeString Join(const NativeString& folder, const wchar_t* name) {
    NativeString path = folder;
    if (path.empty() || path.back() != kNativeSeparator) {
        path += kNativeSeparator;
    }
    path += name;
    return path;
}

// The kind of listed entry `found` in folder `folder`. Only a reparse point
// (a link or junction) needs a look at what it leads to; a broken one is
// neither file nor folder.
EntryKind KindOf(const WIN32_FIND_DATAW& found, const NativeString& folder) {
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const Looked looked = LookAt(Join(folder, found.cFileName));
        if (looked.is_folder) {
            return EntryKind::kFolder;
        }
        return looked.is_file ? EntryKind::kFile : EntryKind::kOther;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::kFolder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::kOther : EntryKind::kFile;
}

bool IsDotOrDotDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// True when the deepest part of `path` that exists is a folder: then `path`
// is missing, not blocked by a file. Windows says ERROR_PATH_NOT_FOUND for
// both.
bool ExistingPartIsFolder(NativeString path) {
    for (;;) {
        const std::size_t separator = path.find_last_of(L"\\/");
        if (separator == NativeString::npos) {
            return true;
        }
        path.resize(separator);
        if (path.empty() || path.back() == L':' || path.back() == kNativeSeparator) {
            return true;  // a root
        }
        const DWORD attributes = ::GetFileAttributesW(win32::ApiPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        }
    }
}

}  // namespace

struct FolderTrail::State {
    struct Level {
        std::size_t path_end = 0;  // where the folder's path ends in m_path
        FolderId id;
    };
    std::vector<Level> levels;
    // Every folder entered, on the trail or left.
    std::unordered_set<FolderId, FolderIdHash> entered;

    bool Holds(const FolderId& id) const {
        for (const Level& level : levels) {
            if (level.id == id) {
                return true;
            }
        }
        return false;
    }

    // 0 when the innermost folder is still the one entered; else the error
    // number that says why not.
    int StillThere(const NativeString& path) const {
        const Looked looked = LookAt(path);
        if (!looked.opened) {
            return static_cast<int>(looked.error);
        }
        if (!looked.is_folder || looked.id != levels.back().id) {
            return ERROR_FILE_NOT_FOUND;  // the folder that was there is gone
        }
        return 0;
    }
};

FolderTrail::FolderTrail() : m_state(std::make_unique<State>()) {}

FolderTrail::~FolderTrail() = default;

std::size_t FolderTrail::Depth() const {
    return m_state->levels.size();
}

FolderTrail::Entered FolderTrail::EnterFirst(const NativeString& path) {
    const Looked looked = LookAt(path);
    if (!looked.opened) {
        const int error = static_cast<int>(looked.error);
        switch (looked.error) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                return {ExistingPartIsFolder(path) ? Step::kMissing : Step::kNotAFolder, error};
            case ERROR_DIRECTORY:
                return {Step::kNotAFolder, error};
            default:
                return {Step::kFailed, error};
        }
    }
    if (!looked.is_folder) {
        return {Step::kNotAFolder, ERROR_DIRECTORY};
    }
    m_path = path;
    m_state->levels.push_back(State::Level{m_path.size(), looked.id});
    m_state->entered.insert(looked.id);
    return {};
}

FolderTrail::Entered FolderTrail::Enter(const NativeString& name) {
    State& state = *m_state;
    if (const int error = state.StillThere(m_path); error != 0) {
        return {Step::kFailed, error};
    }
    NativeString sub = Join(m_path, name.c_str());
    const Looked looked = LookAt(sub);
    if (!looked.opened) {
        return {Step::kFailed, static_cast<int>(looked.error)};
    }
    if (!looked.is_folder) {
        return {Step::kFailed, ERROR_DIRECTORY};
    }
    if (state.Holds(looked.id)) {
        return {Step::kAlreadyOnTrail, 0};
    }
    if (state.entered.count(looked.id) != 0) {
        return {Step::kAlreadyEntered, 0};
    }
    m_path = std::move(sub);
    state.levels.push_back(State::Level{m_path.size(), looked.id});
    state.entered.insert(looked.id);
    return {};
}

void FolderTrail::Leave() {
    State& state = *m_state;
    state.levels.pop_back();
    m_path.resize(state.levels.empty() ? 0 : state.levels.back().path_end);
}

FolderTrail::Listing FolderTrail::List(const std::function<bool(const FolderEntry&)>& wanted,
                                       bool file_identities) {
    Listing listing;
    listing.error = m_state->StillThere(m_path);
    if (listing.error != 0) {
        return listing;
    }
    const NativeString pattern = Join(m_path, L"*");
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(win32::ApiPath(pattern).c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_FILE_NOT_FOUND) {  // else nothing in it, not even "." (a root)
            listing.error = static_cast<int>(failure);
        }
        return listing;
    }
    FolderEntry entry;
    do {
        if (IsDotOrDotDot(found.cFileName)) {
            continue;
        }
        entry.name.assign(found.cFileName);
        entry.kind = KindOf(found, m_path);
        entry.identity.reset();
        if (wanted(entry)) {
            if (file_identities && entry.kind == EntryKind::kFile) {
                entry.identity = IdentityOf(Join(m_path, found.cFileName));
            }
            listing.entries.push_back(std::move(entry));
        }
    } while (::FindNextFileW(search, &found));
    const DWORD end = ::GetLastError();
    if (end != ERROR_NO_MORE_FILES) {
        listing.error = static_cast<int>(end);
    }
    ::FindClose(search);
    return listing;
}

}  // namespace korvel::fs
