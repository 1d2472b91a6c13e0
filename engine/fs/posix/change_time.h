// The file systems whose change time cannot tell that a file was changed.
#pragma once

#include <cstdint>

namespace korvel::fs::posix {

// False for the type statfs gives of a file system that keeps no change time
// of its own, or may not: vfat and msdos (one type for both) and exFAT give
// the modification time for it, so a rewrite whose modification time is put
// back (`touch -d`, `cp -p`) leaves a file as it was; a FUSE mount (fuse and
// fuseblk alike: ntfs-3g, exfat-fuse, sshfs...) gives whatever its program
// says; SMB and CIFS give the server's, of a file system unknown here, through
// a cache of the attributes. The kernel's own NTFS driver (ntfs3) keeps the
// change time NTFS keeps, and is trusted.
bool KeepsChangeTime(std::int64_t type);

}  // namespace korvel::fs::posix
