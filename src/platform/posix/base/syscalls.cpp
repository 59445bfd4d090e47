// The real system calls behind posix::sys. Platform differences (the no-replace rename, the
// extended-attribute calls) are settled here, so the rest of the stand-in sees one table.
#include "syscalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace posix {
namespace {

// Where the file system cannot rename without replacing, a hard link to the new name (which
// fails when the name exists) followed by removal of the old name gives the same result for
// files. Folders cannot be linked; for them the error stands.
int LinkThenUnlink(const char* from, const char* to) {
    if (::link(from, to) != 0) return -1;
    if (::unlink(from) != 0) {
        int saved = errno;
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

int RenameNoReplace(const char* from, const char* to) {
#if defined(__APPLE__)
    return ::renamex_np(from, to, RENAME_EXCL);
#elif defined(__linux__)
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    int result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    int result = static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */));
#endif
    if (result == 0 || (errno != EINVAL && errno != ENOSYS)) return result;
    return LinkThenUnlink(from, to);
#else
    return LinkThenUnlink(from, to);
#endif
}

// O_APPEND is set on the descriptor for the one write and taken off again, so that the bytes
// land after whatever another process appended meanwhile.
ssize_t AppendToFile(int fd, const void* bytes, size_t count) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return -1;
    ssize_t written = ::write(fd, bytes, count);
    int saved = errno;
    ::fcntl(fd, F_SETFL, flags);
    errno = saved;
    return written;
}

ssize_t GetAttribute(const char* path, const char* name, void* value, size_t size) {
#if defined(__APPLE__)
    return ::getxattr(path, name, value, size, 0, 0);
#else
    return ::getxattr(path, name, value, size);
#endif
}

int SetAttribute(const char* path, const char* name, const void* value, size_t size, int flags) {
#if defined(__APPLE__)
    return ::setxattr(path, name, value, size, 0, flags);
#else
    return ::setxattr(path, name, value, size, flags);
#endif
}

int RemoveAttribute(const char* path, const char* name) {
#if defined(__APPLE__)
    return ::removexattr(path, name, 0);
#else
    return ::removexattr(path, name);
#endif
}

// The same calls on an open file (the descriptor's file, whatever its name is by now).
ssize_t GetOpenAttribute(int fd, const char* name, void* value, size_t size) {
#if defined(__APPLE__)
    return ::fgetxattr(fd, name, value, size, 0, 0);
#else
    return ::fgetxattr(fd, name, value, size);
#endif
}

ssize_t ListOpenAttributes(int fd, char* names, size_t size) {
#if defined(__APPLE__)
    return ::flistxattr(fd, names, size, 0);
#else
    return ::flistxattr(fd, names, size);
#endif
}

int SetOpenAttribute(int fd, const char* name, const void* value, size_t size, int flags) {
#if defined(__APPLE__)
    return ::fsetxattr(fd, name, value, size, 0, flags);
#else
    return ::fsetxattr(fd, name, value, size, flags);
#endif
}

int RemoveOpenAttribute(int fd, const char* name) {
#if defined(__APPLE__)
    return ::fremovexattr(fd, name, 0);
#else
    return ::fremovexattr(fd, name);
#endif
}

int ReserveSpace(int fd, off_t offset, off_t length) {
#if defined(__linux__)
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
#else
    (void)fd, (void)offset, (void)length;
    errno = ENOTSUP;
    return -1;
#endif
}

int WindowSize(int fd, unsigned short* rows, unsigned short* cols) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return -1;
    *rows = size.ws_row;
    *cols = size.ws_col;
    return 0;
}

int OpenPath(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int StatDescriptor(int fd, struct stat* st) {
    return ::fstat(fd, st);
}

int StatPath(const char* path, struct stat* st) {
    return ::stat(path, st);
}

int NewThread(pthread_t* thread, void* (*run)(void*), void* argument) {
    int error = ::pthread_create(thread, nullptr, run, argument);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

int StatLink(const char* path, struct stat* st) {
    return ::lstat(path, st);
}

constexpr SystemCalls RealCalls() {
    SystemCalls calls{};
#define POSIX_SYSTEM_CALL_REAL(Kind, member, Signature, real) calls.member = real;
    POSIX_SYSTEM_CALLS(POSIX_SYSTEM_CALL_REAL)
#undef POSIX_SYSTEM_CALL_REAL
    return calls;
}

} // namespace

// Constant-initialised, so that it is ready before any other static initialiser runs.
constinit SystemCalls sys = RealCalls();

void ResetSystemCalls() {
    sys = RealCalls();
}

} // namespace posix
