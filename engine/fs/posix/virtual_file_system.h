// The file systems that show the system itself rather than files.
#pragma once

#include <cstdint>

namespace korvel::fs::posix {

// True for the type statfs gives of such a file system (proc, sysfs, cgroup,
// debugfs and the like): a walk into one never ends (proc holds every
// process's view of "/") or finds no charts, and a file of one may be read
// for ever (/proc/self/pagemap) or change while it is read.
bool IsVirtualFileSystemType(std::int64_t type);

}  // namespace korvel::fs::posix
