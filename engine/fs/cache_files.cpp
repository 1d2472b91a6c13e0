// What both sides of the cache files share: the write, through a staged file.
#include "fs/cache_files.h"

#include "fs/file_error.h"
#include "fs/staged_file.h"

namespace korvel::fs {

bool WriteCacheFile(const NativeString& path, const std::string& data) {
    try {
        StagedFile file(path, Staging::kPrivate);
        file.Write(data);
        file.Commit();
        return true;
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace korvel::fs
