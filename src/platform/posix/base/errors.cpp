// The last-error state (per thread, as on Windows), the error mode, and the one table from
// errno to Win32 last-error codes.
#include "errors.h"

#include "syscalls.h"

#include <atomic>
#include <string>

namespace posix {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;
thread_local int lastErrno = 0;
std::atomic<UINT> errorMode{0};

struct ErrnoCode {
    int error;
    DWORD code;
};

// errno to Win32, in the direction Wine's errno_to_status takes. EEXIST gives the code most
// calls document; CreateFileW turns it into ERROR_FILE_EXISTS itself.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EIO, ERROR_GEN_FAILURE},
    {EINTR, ERROR_GEN_FAILURE},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
    {ENOLCK, ERROR_SHARING_BUFFER_EXCEEDED},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ESPIPE, ERROR_INVALID_FUNCTION},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
};

// True when the folder part of `path` names an existing folder (the current folder when the
// path has no folder part).
bool ParentFolderExists(const char* path) {
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    auto slash = folder.rfind('/');
    if (slash == std::string::npos) return true;
    folder.resize(slash == 0 ? 1 : slash);
    struct stat st {};
    if (RetryInterrupted([&] { return sys.stat(folder.c_str(), &st); }) != 0) return false;
    return S_ISDIR(st.st_mode);
}

} // namespace

DWORD Win32ErrorFromErrno(int error) {
    for (const ErrnoCode& entry : kErrnoCodes)
        if (entry.error == error) return entry.code;
    return ERROR_GEN_FAILURE;
}

DWORD Win32ErrorForPath(int error, const char* path) {
    if (error == ENOENT && path != nullptr && !ParentFolderExists(path))
        return ERROR_PATH_NOT_FOUND;
    return Win32ErrorFromErrno(error);
}

BOOL FailWithErrno(int error) {
    SetLastError(Win32ErrorFromErrno(error));
    lastErrno = error;
    return FALSE;
}

BOOL FailWithPathErrno(int error, const char* path) {
    DWORD code = Win32ErrorForPath(error, path);
    SetLastError(code);
    lastErrno = error;
    return FALSE;
}

BOOL FailWith(DWORD code, int error) {
    SetLastError(code);
    lastErrno = error;
    return FALSE;
}

int LastErrno() {
    return lastErrno;
}

} // namespace posix

DWORD WINAPI GetLastError(void) {
    return posix::lastError;
}

void WINAPI SetLastError(DWORD dwErrCode) {
    posix::lastError = dwErrCode;
}

// A read and a store rather than one atomic exchange: the file layer sets and resets the mode
// around every call, and Windows does not make the swap atomic either.
UINT WINAPI SetErrorMode(UINT uMode) {
    UINT previous = posix::errorMode.load(std::memory_order_relaxed);
    posix::errorMode.store(uMode, std::memory_order_relaxed);
    return previous;
}
