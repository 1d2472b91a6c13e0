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
#include "fs/system_result.h"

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

    // Opens the walk's first folder, native path `path` (the trail is
    // empty), giving its identity.
    Result<FolderId> OpenFirst(const NativeString& path);

    // What error number `error` of OpenFirst(path) means for the walk:
    // nothing there, something else there, or a folder that failed.
    static Step StepOfFirst(const NativeString& path, int error);

    // Opens folder `name` of the innermost folder of `trail`, links followed,
    // giving its identity.
    Result<FolderId> OpenInner(const FolderTrail& trail, const NativeString& name);

    // True when `name` in the innermost folder of `trail` is a link (or a
    // junction) to a folder that lies inside the first folder, its path with
    // every link resolved. False when that cannot be told.
    bool IsLinkWithinFirst(const FolderTrail& trail, const NativeString& name);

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
