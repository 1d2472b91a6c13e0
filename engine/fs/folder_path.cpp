#include "fs/file_system.h"

#include <utility>

#include "fs/file_error.h"

namespace korvel::fs {

FolderPath ResolveFolder(const NativeString& given, Text typed) {
    FolderPath folder;
    try {
        folder.native = AbsoluteFolder(given);
    } catch (const FileError& error) {
        // The message names the folder as the user gave it.
        throw FileError(error.cause(), std::move(typed), error.os_error());
    }
    folder.typed = std::move(typed);
    folder.text = PathToText(folder.native);
    return folder;
}

}  // namespace korvel::fs
