// FileError: the exception raised when a file cannot be opened, read or written.
#pragma once

#include <exception>
#include <string>

#include "text/sjis_text.h"

namespace korvel {

class FileError : public std::exception {
public:
    enum class Cause {
        kGeneric,
        kFileNotFound,
        kBadPath,
        kTooManyOpenFiles,
        kAccessDenied,
        kInvalidFile,
        kRemoveCurrentDir,
        kDirectoryFull,
        kBadSeek,
        kHardIO,
        kSharingViolation,
        kLockViolation,
        kDiskFull,
        kEndOfFile,
    };
    static constexpr int kCauseCount = 14;

    // `path` is the path as it was passed to the failed operation;
    // `os_error` the system's error number behind it, 0 when there is none.
    FileError(Cause cause, Text path, int os_error = 0);

    // The cause for the system's error number `error` (errno on POSIX,
    // GetLastError on Windows); defined by the file-system layer.
    static Cause CauseFromOsError(int error);
    static FileError FromOsError(int error, Text path) {
        return FileError(CauseFromOsError(error), std::move(path), error);
    }

    Cause cause() const noexcept { return m_cause; }
    const Text& path() const noexcept { return m_path; }
    int os_error() const noexcept { return m_osError; }

    // The user's message for the cause, with %1 replaced by the path (Shift_JIS).
    Text Message() const;

    // The message template of `cause`, with its %1 (Shift_JIS).
    static const Text& MessageTemplate(Cause cause);

    // A short ASCII description of the cause and of the system's error, for
    // logs and diagnostics only.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Cause m_cause;
    Text m_path;
    int m_osError;
    std::string m_what;
};

}  // namespace korvel
