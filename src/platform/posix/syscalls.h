// Every POSIX system call that the stand-in makes goes through this table, so that a test can
// replace one call or make the Nth call fail with a chosen errno (see fault_injection.h).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

namespace posix {

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*ftruncate)(int fd, off_t length);
    // Reserves disk space for [offset, offset + length) without changing the file's size
    // (Linux fallocate with FALLOC_FL_KEEP_SIZE); ENOTSUP where there is no such call.
    int (*reserve_space)(int fd, off_t offset, off_t length);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*unlink)(const char* path);
    int (*rename_noreplace)(const char* from, const char* to);
    // rename(2): replaces the target in one step.
    int (*rename)(const char* from, const char* to);
    int (*fsync)(int fd);
    int (*flock)(int fd, int operation);
    int (*mkdir)(const char* path, mode_t mode);
    int (*rmdir)(const char* path);
    int (*chmod)(const char* path, mode_t mode);
    DIR* (*opendir)(const char* path);
    struct dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);
    int (*setxattr)(const char* path, const char* name, const void* value, size_t size, int flags);
    int (*removexattr)(const char* path, const char* name);
    int (*tcgetattr)(int fd, struct termios* t);
    int (*tcsetattr)(int fd, int actions, const struct termios* t);
    int (*get_window_size)(int fd, unsigned short* rows, unsigned short* cols);
    int (*isatty)(int fd);
};

// The table in force. Tests may overwrite entries; ResetSystemCalls puts the real calls back.
extern SystemCalls sys;
void ResetSystemCalls();

} // namespace posix
