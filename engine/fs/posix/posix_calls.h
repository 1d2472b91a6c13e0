// The system calls of the Linux side of the file-system layer, as a table.
//
// Every call the layer makes goes through Calls(), so a test can put a fault
// in any of them (EINTR, EIO, ENOSPC, EMFILE...) and run the branch that
// handles it. The table holds the real calls unless a test replaced them.
#pragma once

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

namespace korvel::fs::posix {

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folder, const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*fsync)(int fd);
    int (*fstat)(int fd, struct stat* info);
    int (*fstatat)(int folder, const char* path, struct stat* info, int flags);
    int (*fchmod)(int fd, mode_t mode);
    int (*renameat)(int from_folder, const char* from, int to_folder, const char* to);
    int (*unlinkat)(int folder, const char* path, int flags);
    ssize_t (*readlinkat)(int folder, const char* path, char* buffer, size_t size);
    DIR* (*fdopendir)(int fd);
    struct dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    int (*fstatfs)(int fd, struct statfs* info);
    int (*pthread_create)(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument);
    int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
};

// The table in use. Tests may change its entries; the real calls are
// RealSystemCalls().
SystemCalls& Calls();
const SystemCalls& RealSystemCalls();

}  // namespace korvel::fs::posix
