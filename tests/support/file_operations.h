// What the file-system tests ask of a file operation: its bytes, and the
// cause it fails with.
#pragma once

#include <optional>
#include <string>

#include "fs/file_error.h"
#include "fs/file_system.h"

namespace korvel::testing {

// Everything `file` reads, three bytes at a time, so that a read ends part
// way through the file.
inline std::string ReadAll(fs::InputFile& file) {
    std::string content;
    char buffer[3];
    for (std::size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) {
        content.append(buffer, got);
    }
    return content;
}

// The cause of the FileError `operation` throws; nothing when it throws none.
template <typename Operation>
std::optional<FileError::Cause> CauseOf(Operation operation) {
    try {
        operation();
    } catch (const FileError& error) {
        return error.cause();
    }
    return std::nullopt;
}

}  // namespace korvel::testing
