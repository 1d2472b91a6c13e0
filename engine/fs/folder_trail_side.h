// What a FolderTrail asks of the system, which posix/ and win32/ each define:
// opening a folder by path or by name in the innermost one, what stays open
// of the folders on the trail, and listing. The trail itself (folder_trail.cpp)
// keeps the path, the levels and the folders entered, and decides what is
// entered. Internal to the fs floor.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "fs/file_system.h"

namespace korvel::fs {

struct FolderTrail::Level {
    std::size_t name_begin = 0;  // where the folder's name starts in the trail's path
    std::size_t path_end = 0;    // where the folder's path ends in it
    FolderId id;
};

class FolderTrail::Side {
public:
    Side();
    ~Side();
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    // Opens the walk's first folder, native path `path`, with its identity
    // into `id`; kEntered when it is a folder that may be entered (the trail
    // is empty), else why not and the error number.
    Entered OpenFirst(const NativeString& path, FolderId& id);

    // Opens folder `name` of the innermost folder of `trail`, links followed,
    // with its identity into `id`; 0, or the error number that stopped it.
    int OpenInner(const FolderTrail& trail, const NativeString& name, FolderId& id);

    // True when the folder OpenInner opened, `id`, belongs to a virtual file
    // system the walk does not enter.
    bool IsVirtual(const FolderTrail& trail, const FolderId& id) const;

    // The folder opened last is now the innermost one of `trail`.
    void Pushed(const FolderTrail& trail);
    // The folder opened last is not entered.
    void Dropped();
    // The innermost folder of `trail` is about to be left.
    void Leaving(const FolderTrail& trail);

    // Lists the innermost folder of `trail` (see FolderTrail::List).
    Listing List(const FolderTrail& trail, const std::function<bool(const FolderEntry&)>& wanted,
                 bool file_identities);

private:
    struct State;  // handles, and the bound on them
    std::unique_ptr<State> m_state;
};

}  // namespace korvel::fs
