// The Windows side of FolderTrail. No handle stays open between calls: a
// folder is listed by its path and its identity (volume serial number and
// file index) checked each time it is used, so a folder replaced meanwhile is
// never taken for the one the walk entered. Holding no handles, the trail
// needs no rule for running out of them.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/folder_trail_side.h"
#include "fs/path_names.h"
#include "fs/system_result.h"
#include "fs/win32/win32_path.h"

namespace korvel::fs {

namespace {

using win32::OpenToLookAt;
using win32::UniqueHandle;

// What a folder path leads to, links followed.
struct Looked {
    bool is_folder = false;
    bool is_file = false;  // a regular file
    FolderId id;
};

Result<Looked> LookAt(const NativeString& path) {
    Looked looked;
    const UniqueHandle handle = OpenToLookAt(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) {
        return SystemError{static_cast<int>(::GetLastError())};
    }
    looked.is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    looked.is_file = !looked.is_folder && ::GetFileType(handle.get()) == FILE_TYPE_DISK;
    looked.id =
        FolderId{info.dwVolumeSerialNumber,
                 static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return looked;
}

// The kind of listed entry `found` in folder `folder`. Only a reparse point
// (a link or junction) needs a look at what it leads to; a broken one is
// neither file nor folder.
EntryKind KindOf(const WIN32_FIND_DATAW& found, const NativeString& folder) {
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const Result<Looked> looked = LookAt(JoinPath(folder, found.cFileName));
        if (looked && looked->is_folder) {
            return EntryKind::kFolder;
        }
        return looked && looked->is_file ? EntryKind::kFile : EntryKind::kOther;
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

// The final path of `path`, every link and junction followed; empty when the
// system cannot tell.
NativeString FinalPathOf(const NativeString& path) {
    const UniqueHandle handle = OpenToLookAt(path);
    if (!handle.valid()) {
        return {};
    }
    NativeString final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), final_path.data(),
                                                         static_cast<DWORD>(final_path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        if (length < final_path.size()) {
            final_path.resize(length);
            return final_path;
        }
        final_path.resize(length);
    }
}

}  // namespace

// No handle is held between calls.
struct FolderTrail::Side::State {
    NativeString first_final;  // the first folder's final path; empty: unknown
};

FolderTrail::Side::Side() : m_state(std::make_unique<State>()) {}

FolderTrail::Side::~Side() = default;

namespace {

// Whether the innermost folder of the trail, path `path`, identity `id`, is
// still the one entered.
Result<void> StillThere(const NativeString& path, const FolderId& id) {
    const Result<Looked> looked = LookAt(path);
    if (!looked) {
        return SystemError{looked.error()};
    }
    if (!looked->is_folder || looked->id != id) {
        return SystemError{ERROR_FILE_NOT_FOUND};  // the folder that was there is gone
    }
    return {};
}

}  // namespace

// A file where a folder is wanted is ERROR_DIRECTORY, as Windows says when it
// meets one itself.
Result<FolderId> FolderTrail::Side::OpenFirst(const NativeString& path) {
    const Result<Looked> looked = LookAt(path);
    if (!looked) {
        return SystemError{looked.error()};
    }
    if (!looked->is_folder) {
        return SystemError{ERROR_DIRECTORY};
    }
    m_state->first_final = FinalPathOf(path);
    return looked->id;
}

FolderTrail::Step FolderTrail::Side::StepOfFirst(const NativeString& path, int error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ExistingPartIsFolder(path) ? Step::kMissing : Step::kNotAFolder;
        case ERROR_DIRECTORY:
            return Step::kNotAFolder;
        default:
            return Step::kFailed;
    }
}

Result<FolderId> FolderTrail::Side::OpenInner(const FolderTrail& trail, const NativeString& name) {
    if (const Result<void> there = StillThere(trail.m_path, trail.m_levels.back().id); !there) {
        return SystemError{there.error()};
    }
    const Result<Looked> looked = LookAt(JoinPath(trail.m_path, name));
    if (!looked) {
        return SystemError{looked.error()};
    }
    if (!looked->is_folder) {
        return SystemError{ERROR_DIRECTORY};
    }
    return looked->id;
}

bool FolderTrail::Side::IsLinkWithinFirst(const FolderTrail& trail, const NativeString& name) {
    if (m_state->first_final.empty()) {
        return false;
    }
    const NativeString path = JoinPath(trail.m_path, name);
    const DWORD attributes = ::GetFileAttributesW(win32::ApiPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    const NativeString final_path = FinalPathOf(path);
    return !final_path.empty() && IsWithin(final_path, m_state->first_final);
}

// Windows shows no file system of the system's own as folders.
bool FolderTrail::Side::IsVirtual(const FolderTrail& /*trail*/, const FolderId& /*id*/) const {
    return false;
}

void FolderTrail::Side::Pushed(const FolderTrail& /*trail*/) {}

void FolderTrail::Side::Dropped() {}

void FolderTrail::Side::Leaving(const FolderTrail& /*trail*/) {}

FolderTrail::Listing FolderTrail::Side::List(const FolderTrail& trail,
                                             const std::function<bool(const FolderEntry&)>& wanted,
                                             bool file_identities) {
    const NativeString& path = trail.m_path;
    Listing listing;
    if (const Result<void> there = StillThere(path, trail.m_levels.back().id); !there) {
        listing.error = there.error();
        return listing;
    }
    const NativeString pattern = JoinPath(path, L"*");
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
        entry.kind = KindOf(found, path);
        entry.identity.reset();
        if (wanted(entry)) {
            if (file_identities && entry.kind == EntryKind::kFile) {
                entry.identity = IdentityOf(JoinPath(path, found.cFileName));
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
