// The operations on names: MoveFileExW, DeleteFileW, the move of an open file
// (SetFileInformationByHandle with FileRenameInfo or FileRenameInfoEx), and CreateHardLinkW
// (link(2): a second name of a file, never of a folder, in the same file system).
//
// A file that another handle holds open cannot be renamed or deleted, nor a name replaced that
// such a file bears (on Windows only a handle opened with FILE_SHARE_DELETE would allow it; the
// stand-in does not tell those apart), and no handle can open a file while it is being renamed.
// Read-only files may be renamed, as on Windows, but not replaced or deleted. Without
// MOVEFILE_REPLACE_EXISTING an existing name is never replaced; with it, it is replaced in one
// step (rename(2)), and a file that takes the name of a file takes over what lets others use
// the one it replaces: its permission bits, so that a private log stays private; its access ACL
// and user.* extended attributes, so that a user or group that the ACL lets write the log still
// can; and its owner and group, so that its owner can still write it. A process that may not
// give the file that owner or group (a user who is neither the owner nor root, or an owner
// outside the group) fails the move before the rename, with ERROR_INVALID_OWNER or
// ERROR_INVALID_PRIMARY_GROUP, as Windows refuses an owner that the caller may not set. Where the
// file system keeps no ACL or extended attributes the bits alone pass on; a failure to pass on
// anything it does keep fails the move. A move concerns the
// entries themselves: a link is moved or replaced as a link, never followed, and passes nothing
// on. MOVEFILE_WRITE_THROUGH also syncs the folder, so that the new name is on the disk when the
// call returns. No move copies across file systems.
//
// The move of an open file goes by the name the handle was opened by (or last moved to), which
// must still hold the handle's file: a file that another program put there is never moved
// (ERROR_FILE_INVALID). (A file put there between that look and the rename itself would be moved:
// the caller proves afterwards, by the identity of the file at the new name, that it was not.)
// With FILE_RENAME_FLAG_POSIX_SEMANTICS a target that another handle holds is replaced all the
// same, as Windows replaces one whose handles share deletion; its holders keep the replaced
// file. The folder is always synced.
#include "internal/file_access.h"
#include "internal/file_handle.h"
#include "internal/file_attributes.h"
#include "internal/file_names.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

// Why an existing entry may not be replaced by a rename; 0 when it may. heldStays: a file that
// another handle holds is not replaced (false for the move of an open file with
// FILE_RENAME_FLAG_POSIX_SEMANTICS, whose holders keep the replaced file).
DWORD RefusalToReplace(const std::string& path, const struct stat& st, bool heldStays) {
    if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return ERROR_ACCESS_DENIED;
    if (heldStays && S_ISREG(st.st_mode) && HeldByAnotherHandle(path))
        return ERROR_SHARING_VIOLATION;
    return 0;
}

// Gives the open file `fd` what lets others use the file open as `targetFd`: its user.*
// extended attributes (while `fd` is still the process's own file, which it may write), the
// owner and group, the permission bits and the access ACL. 0 or the errno; *refusal when the
// process may not give the file that owner or group.
int TakeOver(int fd, const struct stat& own, int targetFd, const struct stat& target,
             DWORD* refusal) {
    if (int error = CarryUserAttributes(targetFd, fd)) return error;
    bool otherOwner = own.st_uid != target.st_uid || own.st_gid != target.st_gid;
    if (otherOwner &&
        RetryInterrupted([&] { return sys.fchown(fd, target.st_uid, target.st_gid); }) != 0) {
        if (errno != EPERM) return errno;
        *refusal = own.st_uid != target.st_uid ? ERROR_INVALID_OWNER : ERROR_INVALID_PRIMARY_GROUP;
        return 0;
    }
    mode_t bits = target.st_mode & 07777;
    // Bits that are already the same are not set again: a file system that keeps none of its own
    // (FAT through FUSE gives every file the mount's) cannot set them, and has none to pass on.
    bool sameBits = !otherOwner && (own.st_mode & 07777) == bits;
    if (!sameBits && RetryInterrupted([&] { return sys.fchmod(fd, bits); }) != 0) return errno;
    return CarryAccessAcl(targetFd, fd);
}

// Opens an entry for reading without following a link; -1 with errno set.
int OpenEntry(const std::string& path) {
    return RetryInterrupted([&] {
        return sys.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    });
}

// Whether the open file is the regular file that `looked` describes (as far as the file system
// tells files apart: one that gives no file numbers gives every file the same).
bool IsFileLookedAt(int fd, const struct stat& looked, struct stat* st) {
    if (RetryInterrupted([&] { return sys.fstat(fd, st); }) != 0 || !S_ISREG(st->st_mode))
        return false;
    bool numbered = st->st_ino != 0 && looked.st_ino != 0;
    return !numbered || (st->st_dev == looked.st_dev && st->st_ino == looked.st_ino);
}

// Passes what lets others use the replaced file `to` (as `target` describes it) on to the
// regular file `from`, both opened without following a link: a link or another file put in
// either place since it was looked at fails the move (EBUSY: the file is not the one looked at).
// 0 or the errno, or *refusal (TakeOver).
int PassOwnershipOn(const std::string& from, const std::string& to, const struct stat& target,
                    DWORD* refusal) {
    int fd = OpenEntry(from);
    if (fd < 0) return errno;
    int targetFd = OpenEntry(to);
    int error = targetFd < 0 ? errno : 0;
    struct stat own {
    }, replaced{};
    if (error == 0 && RetryInterrupted([&] { return sys.fstat(fd, &own); }) != 0) error = errno;
    if (error == 0 && (!S_ISREG(own.st_mode) || !IsFileLookedAt(targetFd, target, &replaced)))
        error = EBUSY;
    if (error == 0) error = TakeOver(fd, own, targetFd, replaced, refusal);
    if (targetFd >= 0) sys.close(targetFd);
    sys.close(fd);
    return error;
}

// Renames `from` over the existing `to` (as target describes it), unless RefusalToReplace
// refuses; a regular file replaced by a regular file passes its ownership on. 0 or the errno, or
// *refusal.
int ReplaceExisting(const std::string& from, bool fromRegular, const std::string& to,
                    const struct stat& target, bool heldStays, DWORD* refusal) {
    *refusal = RefusalToReplace(to, target, heldStays);
    if (*refusal != 0) return 0;
    if (fromRegular && S_ISREG(target.st_mode)) {
        if (int error = PassOwnershipOn(from, to, target, refusal)) return error;
        if (*refusal != 0) return 0;
    }
    return RetryInterrupted([&] { return sys.rename(from.c_str(), to.c_str()); }) == 0 ? 0 : errno;
}

// Renames over an existing target, or onto a free name. 0 or the errno, or *refusal.
int RenameReplacing(const std::string& from, const struct stat& source, const std::string& to,
                    DWORD* refusal) {
    struct stat target {};
    if (StatEntry(to, &target))
        return ReplaceExisting(from, S_ISREG(source.st_mode), to, target, true, refusal);
    if (errno != ENOENT) return errno;
    return RetryInterrupted([&] { return sys.rename(from.c_str(), to.c_str()); }) == 0 ? 0 : errno;
}

// The folder that holds path: "." for a bare name, "/" for an entry of the root.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The mount an entry lies on: Linux numbers its mounts (a file bound over another on the same
// file system has a mount of its own); elsewhere the device stands in for it. False when the
// system cannot say.
bool MountOf(const std::string& path, unsigned long long* mount) {
#if defined(__linux__) && defined(STATX_MNT_ID)
    struct statx st {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &st) == 0 &&
        (st.stx_mask & STATX_MNT_ID) != 0) {
        *mount = st.stx_mnt_id;
        return true;
    }
#endif
    struct stat entry {};
    if (!StatEntry(path, &entry)) return false;
    *mount = static_cast<unsigned long long>(entry.st_dev);
    return true;
}

// Whether a file system is mounted on the entry (a file bound over it): it lies on another mount
// than its folder. Such a name cannot be renamed over, as a file on another drive cannot be on
// Windows.
bool IsMountPoint(const std::string& path) {
    unsigned long long entry = 0, holder = 0;
    return MountOf(path, &entry) && MountOf(FolderOf(path), &holder) && entry != holder;
}

// Syncs the folder that holds path, so that a rename in it is on the disk.
void SyncFolderOf(const std::string& path) {
    std::string folder = FolderOf(path);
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

// Sets the last error of a move that failed, by its refusal or the errno of its rename (ENOENT:
// the target's folder is missing; EBUSY on a mount point: a file bound over the target, which no
// rename replaces, as a move across drives fails on Windows). False when the move went through.
bool MoveFailed(int error, DWORD refusal, const std::string& to) {
    if (refusal != 0) {
        FailWith(refusal);
    } else if (error == ENOENT) {
        FailWith(ERROR_PATH_NOT_FOUND, error);
    } else if (error != 0) {
        FailWithErrno(error == EBUSY && IsMountPoint(to) ? EXDEV : error);
    }
    return refusal != 0 || error != 0;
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
    if (MoveFailed(error, refusal, to)) return FALSE;
    // The move is made; what the folder sync adds is that the new name survives a crash. When
    // it fails, both names are still whole files on the disk, so no data hangs on it: the move
    // is reported as made, as it is.
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0) SyncFolderOf(to);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Whether the entry at path is the file that st describes (same device and file number, as far
// as the file system tells files apart: one that gives no file numbers gives every file the same).
bool EntryIs(const std::string& path, const struct stat& st) {
    struct stat entry {};
    if (!StatEntry(path, &entry)) return false;
    bool numbered = entry.st_ino != 0 && st.st_ino != 0;
    return !numbered || (entry.st_dev == st.st_dev && entry.st_ino == st.st_ino);
}

// The move of an open file (see the head of this file); 0 or the errno, or *refusal.
int MoveOpenFile(FileHandle* file, const std::string& to, bool replace, bool posixSemantics,
                 DWORD* refusal) {
    struct stat own {
    }, target{};
    if (RetryInterrupted([&] { return sys.fstat(file->fd, &own); }) != 0) return errno;
    if (file->path.empty() || !EntryIs(file->path, own)) {
        *refusal = ERROR_FILE_INVALID;
        return 0;
    }
    if (StatEntry(to, &target)) {
        if (!replace) *refusal = ERROR_ALREADY_EXISTS;
        if (!replace) return 0;
        return ReplaceExisting(file->path, true, to, target, !posixSemantics, refusal);
    }
    if (errno != ENOENT) return errno;
    return RetryInterrupted([&] { return sys.rename_noreplace(file->path.c_str(), to.c_str()); }) ==
                   0
               ? 0
               : errno;
}

// SetFileInformationByHandle's rename: the new name from the record, then the move.
BOOL RenameOpenFile(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, const FILE_RENAME_INFO& info,
                    DWORD size) {
    FileHandle* file = LookUpFile(handle);
    if (file == nullptr) return FALSE;
    size_t units = info.FileNameLength / sizeof(WCHAR);
    if (info.RootDirectory != nullptr ||
        size < offsetof(FILE_RENAME_INFO, FileName) + info.FileNameLength)
        return FailWith(ERROR_INVALID_PARAMETER);
    std::u16string name(info.FileName, units);
    std::string to;
    if (!PosixPath(name.c_str(), &to)) return FALSE;
    bool replace = kind == FileRenameInfo ? info.ReplaceIfExists != 0
                                          : (info.Flags & FILE_RENAME_FLAG_REPLACE_IF_EXISTS) != 0;
    bool posixSemantics =
        kind == FileRenameInfoEx && (info.Flags & FILE_RENAME_FLAG_POSIX_SEMANTICS) != 0;
    DWORD refusal = 0;
    int error = MoveOpenFile(file, to, replace, posixSemantics, &refusal);
    if (MoveFailed(error, refusal, to)) return FALSE;
    file->path = to;
    SyncFolderOf(to);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// DeleteFileW: a file (or a link, itself) goes; a folder, a read-only file or one that another
// handle holds stays (ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION), and so does a file that
// another file system is mounted on (ERROR_NOT_SAME_DEVICE, as a move onto it fails).
BOOL DeleteEntry(LPCWSTR name) {
    std::string path;
    struct stat st {};
    if (!PosixPath(name, &path)) return FALSE;
    if (!StatEntry(path, &st)) return FailWithPathErrno(errno, path.c_str());
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st)))
        return FailWith(ERROR_ACCESS_DENIED);
    if (S_ISREG(st.st_mode) && HeldByAnotherHandle(path)) return FailWith(ERROR_SHARING_VIOLATION);
    if (IsMountPoint(path)) return FailWith(ERROR_NOT_SAME_DEVICE);
    if (RetryInterrupted([&] { return sys.unlink(path.c_str()); }) != 0)
        return FailWithPathErrno(errno, path.c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace
} // namespace posix

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    return posix::DeleteEntry(lpFileName);
}

BOOL WINAPI SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                       LPVOID lpFileInformation, DWORD dwBufferSize) {
    using namespace posix;
    bool rename =
        FileInformationClass == FileRenameInfo || FileInformationClass == FileRenameInfoEx;
    if (!rename) return FailWith(ERROR_INVALID_PARAMETER);
    if (lpFileInformation == nullptr || dwBufferSize < sizeof(FILE_RENAME_INFO) - sizeof(WCHAR))
        return FailWith(ERROR_INVALID_PARAMETER);
    return RenameOpenFile(hFile, FileInformationClass,
                          *static_cast<const FILE_RENAME_INFO*>(lpFileInformation), dwBufferSize);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    return posix::MoveEntry(lpExistingFileName, lpNewFileName, dwFlags);
}

BOOL WINAPI CreateHardLinkW(LPCWSTR lpFileName, LPCWSTR lpExistingFileName, LPSECURITY_ATTRIBUTES) {
    using namespace posix;
    std::string name, existing;
    if (!PosixPath(lpFileName, &name) || !PosixPath(lpExistingFileName, &existing)) return FALSE;
    if (RetryInterrupted([&] { return sys.link(existing.c_str(), name.c_str()); }) != 0) {
        if (errno == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
        return FailWithPathErrno(errno, existing.c_str());
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
