// FileError: the exception raised when a file cannot be opened, read or written.
#pragma once

#include <exception>

#include "sjis_text.h"

namespace korvel {

class FileError : public std::exception {
public:
    enum class Cause {
        kNone,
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
    static constexpr int kCauseCount = 15;

    // `path` is the path as it was passed to the failed operation.
    FileError(Cause cause, Text path);

    // The cause for the system error number `error` (errno on POSIX).
    static Cause CauseFromErrno(int error);
    static FileError FromErrno(int error, Text path) {
        return FileError(CauseFromErrno(error), std::move(path));
    }

    Cause cause() const noexcept { return cause_; }
    const Text& path() const noexcept { return path_; }

    // The user's message for the cause, with %1 replaced by the path (Shift_JIS).
    Text Message() const;

    // The message template of `cause`, with its %1 (Shift_JIS).
    static const Text& MessageTemplate(Cause cause);

    // A short ASCII description, for diagnostics only.
    const char* what() const noexcept override;

private:
    Cause cause_;
    Text path_;
};

}  // namespace korvel
