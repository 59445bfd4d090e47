// The rename: MoveFileExW.
//
// A file that another handle holds open cannot be renamed, nor a name replaced that such a file
// bears (on Windows only a handle opened with FILE_SHARE_DELETE would allow it; the stand-in
// does not tell those apart), and no handle can open a file while it is being renamed.
// Read-only files may be renamed, as on Windows, but not replaced. Without
// MOVEFILE_REPLACE_EXISTING an existing name is never replaced; with it, it is replaced in one
// step (rename(2)), and a file that takes the name of a file keeps the permission bits of the
// one it replaces, so that a private log stays private, and, where the process may give files
// away (root), its owner and group, so that its owner can still write it. A move concerns the
// entries themselves: a link is moved or replaced as a link, never followed, and passes nothing
// on. MOVEFILE_WRITE_THROUGH also syncs the folder, so that the new name is on the disk when the
// call returns. No move copies across file systems.
#include "internal/file_attributes.h"
#include "internal/file_names.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace posix {
namespace {

// Takes the exclusive share-mode lock on a file for the length of an operation on its name, so
// that no handle opens it meanwhile (a file moved over a log must still be the one that was
// looked at). The descriptor that holds it (to close afterwards), or -1: *held is then true
// when another handle holds the file open, so that the operation must fail with
// ERROR_SHARING_VIOLATION, and false when the file cannot be looked at (the operation itself
// decides) or its file system takes no locks.
int KeepOtherHandlesOut(const std::string& path, bool* held) {
    *held = false;
    int fd = RetryInterrupted(
        [&] { return sys.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0); });
    if (fd < 0) return -1;
    if (RetryInterrupted([&] { return sys.flock(fd, LOCK_EX | LOCK_NB); }) == 0) return fd;
    *held = errno == EWOULDBLOCK;
    sys.close(fd);
    return -1;
}

// True when another handle holds the file open (it has a share-mode lock on it).
bool HeldByAnotherHandle(const std::string& path) {
    bool held = false;
    int fd = KeepOtherHandlesOut(path, &held);
    if (fd >= 0) sys.close(fd);
    return held;
}

constexpr DWORD kKnownMoveFlags =
    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

// Why an existing entry may not be replaced by a rename; 0 when it may.
DWORD RefusalToReplace(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return ERROR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode) && HeldByAnotherHandle(path)) return ERROR_SHARING_VIOLATION;
    return 0;
}

// Gives the open file the owner and group (where the process may) and the permission bits of
// target. 0 or the errno.
int TakeOver(int fd, const struct stat& own, const struct stat& target) {
    bool otherOwner = own.st_uid != target.st_uid || own.st_gid != target.st_gid;
    if (otherOwner &&
        RetryInterrupted([&] { return sys.fchown(fd, target.st_uid, target.st_gid); }) != 0 &&
        errno != EPERM) {
        return errno;
    }
    mode_t bits = target.st_mode & 07777;
    return RetryInterrupted([&] { return sys.fchmod(fd, bits); }) == 0 ? 0 : errno;
}

// Passes the replaced file's owner, group and permission bits on to the regular file `from`,
// through a descriptor opened without following a link (a link put in its place since it was
// looked at makes the open fail). 0 or the errno.
int PassOwnershipOn(const std::string& from, const struct stat& target) {
    int fd = RetryInterrupted([&] {
        return sys.open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    });
    if (fd < 0) return errno;
    struct stat own {};
    int error = RetryInterrupted([&] { return sys.fstat(fd, &own); }) == 0 ? 0 : errno;
    if (error == 0) error = S_ISREG(own.st_mode) ? TakeOver(fd, own, target) : EINVAL;
    sys.close(fd);
    return error;
}

// Renames over an existing target; a regular file replaced by a regular file passes its
// ownership on. 0 or the errno.
int RenameReplacing(const std::string& from, const struct stat& source, const std::string& to,
                    DWORD* refusal) {
    struct stat target {};
    if (StatEntry(to, &target)) {
        *refusal = RefusalToReplace(to, target);
        if (*refusal != 0) return 0;
        if (S_ISREG(source.st_mode) && S_ISREG(target.st_mode)) {
            if (int error = PassOwnershipOn(from, target)) return error;
        }
    } else if (errno != ENOENT) {
        return errno;
    }
    return RetryInterrupted([&] { return sys.rename(from.c_str(), to.c_str()); }) == 0 ? 0 : errno;
}

// Syncs the folder that holds path, so that a rename in it is on the disk.
void SyncFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    int fd = RetryInterrupted(
        [&] { return sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (fd < 0) return;
    RetryInterrupted([&] { return sys.fsync(fd); });
    sys.close(fd);
}

// The rename itself, with `from` kept from other handles; 0 or the errno, or *refusal.
int Rename(const std::string& from, const struct stat& st, const std::string& to, DWORD flags,
           DWORD* refusal) {
    if ((flags & MOVEFILE_REPLACE_EXISTING) != 0) return RenameReplacing(from, st, to, refusal);
    return RetryInterrupted([&] { return sys.rename_noreplace(from.c_str(), to.c_str()); }) == 0
               ? 0
               : errno;
}

BOOL MoveEntry(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    std::string from, to;
    struct stat st {};
    if ((flags & ~kKnownMoveFlags) != 0) return FailWith(ERROR_INVALID_PARAMETER);
    if (!PosixPath(existing, &from) || !PosixPath(target, &to)) return FALSE;
    if (!StatEntry(from, &st)) return FailWithPathErrno(errno, from.c_str());
    bool held = false;
    int kept = S_ISREG(st.st_mode) ? KeepOtherHandlesOut(from, &held) : -1;
    if (held) return FailWith(ERROR_SHARING_VIOLATION);
    DWORD refusal = 0;
    int error = Rename(from, st, to, flags, &refusal);
    if (kept >= 0) sys.close(kept);
    if (refusal != 0) return FailWith(refusal);
    if (error == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND, error); // the target's folder
    if (error != 0) return FailWithErrno(error);
    // The move is made; what the folder sync adds is that the new name survives a crash. When
    // it fails, both names are still whole files on the disk, so no data hangs on it: the move
    // is reported as made, as it is.
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0) SyncFolderOf(to);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace
} // namespace posix

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    return posix::MoveEntry(lpExistingFileName, lpNewFileName, dwFlags);
}
