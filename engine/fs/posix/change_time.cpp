#include "fs/posix/change_time.h"

namespace korvel::fs::posix {

bool KeepsChangeTime(std::int64_t type) {
    switch (static_cast<std::uint32_t>(type)) {
        case 0x4d44:      // msdos, vfat
        case 0x2011bab0:  // exfat
        case 0x65735546:  // fuse, fuseblk
        case 0xff534d42:  // cifs
        case 0xfe534d42:  // smb2
        case 0x517b:      // smb
            return false;
        default:
            return true;
    }
}

}  // namespace korvel::fs::posix
