#include "fs/posix/posix_calls.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

namespace korvel::fs::posix {

namespace {

// open and openat take their mode through "...": these give them a plain
// signature the table can hold.
int Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int OpenAt(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}

constexpr SystemCalls kReal = {
    Open,        OpenAt,    ::close,    ::read,     ::write,          ::fsync,
    ::fstat,     ::fstatat, ::fchmod,   ::renameat, ::unlinkat,       ::readlinkat,
    ::fdopendir, ::readdir, ::closedir, ::fstatfs,  ::pthread_create, ::linkat,
};

SystemCalls g_calls = kReal;

}  // namespace

SystemCalls& Calls() {
    return g_calls;
}

const SystemCalls& RealSystemCalls() {
    return kReal;
}

}  // namespace korvel::fs::posix
