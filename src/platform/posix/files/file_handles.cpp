// Opening and closing files: CreateFileW, CreateFileA, WrapDescriptor, CloseHandle of a file,
// GetFileType.
#include "files.h"
#include "internal/file_attributes.h"
#include "internal/file_handle.h"
#include "internal/file_names.h"
#include "internal/read_ahead.h"
#include "internal/write_behind.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <fcntl.h>
#include <new>
#include <sys/file.h>

namespace posix {
namespace {

struct OpenRequest {
    std::string path;
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD attributes; // dwFlagsAndAttributes
    bool inherit;
};

HANDLE FailOpen(DWORD code) {
    FailWith(code);
    return INVALID_HANDLE_VALUE;
}

HANDLE FailOpenErrno(int error, const std::string& path) {
    FailWithPathErrno(error, path.c_str());
    return INVALID_HANDLE_VALUE;
}

// "CONIN$" or "CONOUT$" when the name is one of them in any case, else nullptr.
const char* ConsoleDeviceName(LPCWSTR name) {
    for (const char* device : {"CONIN$", "CONOUT$"}) {
        size_t i = 0;
        for (; device[i] != '\0'; ++i) {
            char16_t unit = name[i];
            if (unit >= u'a' && unit <= u'z') unit = char16_t(unit - u'a' + u'A');
            if (unit != char16_t(device[i])) break;
        }
        if (device[i] == '\0' && name[i] == 0) return device;
    }
    return nullptr;
}

bool Reads(DWORD access) {
    return (access & GENERIC_READ) != 0;
}
bool Writes(DWORD access) {
    return (access & GENERIC_WRITE) != 0;
}

bool OpensTheLinkItself(const OpenRequest& request) {
    return (request.attributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
}

int OpenFlags(const OpenRequest& request, bool exists) {
    int flags = Reads(request.access) && Writes(request.access) ? O_RDWR
                : Writes(request.access)                        ? O_WRONLY
                                                                : O_RDONLY;
    // Opening never waits: a FIFO without a writer (or reader) or a device that would block
    // answers at once. Regular files take no notice of O_NONBLOCK.
    flags |= O_NOCTTY | O_NONBLOCK;
#ifdef O_PATH
    // An open for neither reading nor writing data (FILE_READ_ATTRIBUTES at most) only asks about
    // the entry, as such an open does on Windows: the entry itself is not opened, so a device or
    // FIFO behind the name is not touched.
    if (exists && !Reads(request.access) && !Writes(request.access)) flags = O_PATH;
#else
    (void)exists;
#endif
    // A link is then the entry asked about, not what it points to (where the system cannot open
    // a link itself, the open fails).
    if (OpensTheLinkItself(request)) flags |= O_NOFOLLOW;
    if (!request.inherit) flags |= O_CLOEXEC;
    return flags;
}

// Why an existing entry cannot be opened as asked; 0 when it can. A folder opens only with
// FILE_FLAG_BACKUP_SEMANTICS, as on Windows.
DWORD RefusalOfExisting(const OpenRequest& request, const struct stat& st) {
    if (request.disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
    bool folderAsked = (request.attributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    if (S_ISDIR(st.st_mode) && (!folderAsked || Writes(request.access))) return ERROR_ACCESS_DENIED;
    bool replaces =
        request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING;
    if (IsReadOnly(st) && (Writes(request.access) || replaces)) return ERROR_ACCESS_DENIED;
    if (request.disposition == CREATE_ALWAYS) {
        DWORD kept =
            AttributesOf(request.path, st) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if ((kept & ~request.attributes) != 0) return ERROR_ACCESS_DENIED;
    }
    return 0;
}

// Takes the share-mode lock; 0 or the Win32 code of the failure. A file system without
// flock is used without locks.
DWORD TakeShareLock(int fd, const OpenRequest& request) {
    if (!Reads(request.access) && !Writes(request.access)) return 0;
    bool shared = (request.share & (FILE_SHARE_READ | FILE_SHARE_WRITE)) != 0;
    int operation = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (RetryInterrupted([&] { return sys.flock(fd, operation); }) == 0) return 0;
    if (errno == EWOULDBLOCK) return ERROR_SHARING_VIOLATION;
    if (errno == ENOLCK || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) return 0;
    return Win32ErrorFromErrno(errno);
}

HANDLE NewFileHandle(int fd, const OpenRequest& request, bool regular) {
    auto* file = new (std::nothrow) FileHandle();
    if (file == nullptr) {
        sys.close(fd);
        return FailOpen(ERROR_NOT_ENOUGH_MEMORY);
    }
    file->kind = HandleKind::File;
    file->fd = fd;
    file->path = request.path;
    file->canRead = Reads(request.access);
    file->canWrite = Writes(request.access);
    file->positioned = regular;
    file->windowed = regular && file->canRead && (request.share & FILE_SHARE_WRITE) == 0;
    file->osPosition = 0;
    if (regular && file->canWrite && request.share == 0) StartWriteBehind(file);
    return RegisterHandle(file);
}

void CloseQuietly(int fd) {
    sys.close(fd);
}

// Opens (or creates) the file once the entry's state is known.
HANDLE OpenPath(const OpenRequest& request, bool exists, bool regular) {
    int flags = OpenFlags(request, exists);
    mode_t mode = (request.attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    if (!exists) flags |= O_CREAT | O_EXCL;
    int fd = RetryInterrupted([&] { return sys.open(request.path.c_str(), flags, mode); });
    if (fd < 0 && errno == EEXIST && request.disposition == CREATE_NEW)
        return FailOpen(ERROR_FILE_EXISTS);
    if (fd < 0) return FailOpenErrno(errno, request.path);
    if (DWORD refusal = TakeShareLock(fd, request)) {
        CloseQuietly(fd);
        return FailOpen(refusal);
    }
    bool replaces =
        request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING;
    if (exists && replaces && RetryInterrupted([&] { return sys.ftruncate(fd, 0); }) != 0) {
        int error = errno;
        CloseQuietly(fd);
        return FailOpenErrno(error, request.path);
    }
    return NewFileHandle(fd, request, regular || !exists);
}

HANDLE OpenFile(const OpenRequest& request) {
    struct stat st {};
    bool exists =
        OpensTheLinkItself(request) ? StatEntry(request.path, &st) : StatPath(request.path, &st);
    if (!exists && errno != ENOENT) return FailOpenErrno(errno, request.path);
    if (exists) {
        if (DWORD refusal = RefusalOfExisting(request, st)) return FailOpen(refusal);
    } else if (request.disposition == OPEN_EXISTING || request.disposition == TRUNCATE_EXISTING) {
        return FailOpenErrno(ENOENT, request.path);
    }
    HANDLE handle = OpenPath(request, exists, exists && S_ISREG(st.st_mode));
    if (handle == INVALID_HANDLE_VALUE) return handle;
    bool reopened = request.disposition == OPEN_ALWAYS || request.disposition == CREATE_ALWAYS;
    SetLastError(exists && reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

bool NameHasWildcard(const std::string& path) {
    return path.find_first_of("*?") != std::string::npos;
}

} // namespace

HANDLE WrapDescriptor(int fd) {
    OpenRequest request{
        {},  GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0,
        true};
    return NewFileHandle(fd, request, false);
}

BOOL CloseFileHandle(HANDLE handle) {
    FileHandle* file = LookUpFile(handle);
    if (file == nullptr) return FALSE;
    UnregisterHandle(handle);
    StopReadAhead(file);
    int heldError = EndWriteBehind(file) ? 0 : errno;
    int result = sys.close(file->fd); // not retried: the descriptor is gone after EINTR too
    int error = errno;
    delete file;
    if (heldError != 0) return FailWithErrno(heldError); // the handle is closed all the same
    if (result != 0 && error != EINTR) return FailWithErrno(error);
    return TRUE;
}

} // namespace posix

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    using namespace posix;
    if (lpFileName == nullptr) return FailOpen(ERROR_INVALID_PARAMETER);
    if (const char* device = ConsoleDeviceName(lpFileName))
        return OpenDevice(device, dwDesiredAccess);
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
        return FailOpen(ERROR_INVALID_PARAMETER);
    OpenRequest request{{},
                        dwDesiredAccess,
                        dwShareMode,
                        dwCreationDisposition,
                        dwFlagsAndAttributes,
                        lpSecurityAttributes != nullptr && lpSecurityAttributes->bInheritHandle};
    if (!PosixPath(lpFileName, &request.path)) return INVALID_HANDLE_VALUE;
    if (NameHasWildcard(request.path)) return FailOpen(ERROR_INVALID_NAME);
    return OpenFile(request);
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (lpFileName == nullptr) return posix::FailOpen(ERROR_INVALID_PARAMETER);
    int length = MultiByteToWideChar(CP_ACP, 0, lpFileName, -1, nullptr, 0);
    if (length == 0) return INVALID_HANDLE_VALUE;
    std::u16string name(size_t(length), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, lpFileName, -1, name.data(), length) == 0)
        return INVALID_HANDLE_VALUE;
    return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                       dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    using namespace posix;
    HandleKind kind;
    if (!HandleKindOf(hFile, &kind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (kind != HandleKind::File) return FILE_TYPE_CHAR;
    struct stat st {};
    int fd = static_cast<FileHandle*>(static_cast<HandleHeader*>(hFile))->fd;
    if (RetryInterrupted([&] { return sys.fstat(fd, &st); }) != 0) {
        FailWithErrno(errno);
        return FILE_TYPE_UNKNOWN;
    }
    // A link opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) is on the disk, as a reparse point.
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}
