// The folder a page or a table is to be written to, looked at before the long
// search.
#pragma once

#include "fs/file_system.h"

namespace korvel::cli {

// Throws a FileError naming native path `page` when the folder it is to go
// into does not exist (file not found, as for a missing chart folder) or is
// not a folder (bad path). Any other trouble is left for the save to meet.
void CheckPageFolder(const fs::NativeString& page);

// The same for `folder` itself, the folder a difficulty table is to go into,
// except that a missing `folder` whose own folder exists is made (a deeper
// missing path is not): the FileError names `folder`.
void CheckTableFolder(const fs::NativeString& folder);

}  // namespace korvel::cli
