#include "fs/file_system.h"

#include <utility>

namespace korvel::fs {

FolderPath ResolveFolder(const NativeString& given, Text typed) {
    FolderPath folder;
    folder.typed = std::move(typed);
    folder.native = AbsoluteFolder(given);
    folder.text = PathToText(folder.native);
    return folder;
}

}  // namespace korvel::fs
