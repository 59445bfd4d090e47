// Reading and writing open files: SetFilePointer, ReadFile, WriteFile, SetEndOfFile,
// FlushFileBuffers, GetFileSizeEx.
//
// A regular file opened by CreateFileW keeps its file pointer in the handle; moving it costs
// no system call. Reads are positioned reads (pread) at the pointer; a file that no other
// handle may write is read through a read-ahead window of kReadAheadSize bytes, so that many
// small reads cost one system call, and the window after it is read in the background
// (file_read_ahead.cpp). Writing or truncating drops the window. Writes to a file that no other
// handle may open are held and passed on in large pieces (file_write_behind.cpp). Other handles
// (pipes, terminals, wrapped std streams) read and write their descriptor directly. WriteFile to
// a handle that is no file (a console screen buffer) goes to the writer of its kind (handles.h).
#include "files.h"
#include "internal/file_handle.h"
#include "internal/file_writes.h"
#include "internal/read_ahead.h"
#include "internal/write_behind.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace posix {
namespace {

// Copies what the window holds at `offset`; returns the number of bytes copied.
size_t CopyFromWindow(const FileHandle& file, off_t offset, char* out, size_t wanted) {
    if (offset < file.windowStart) return 0;
    auto skip = static_cast<size_t>(offset - file.windowStart);
    if (skip >= file.windowLength) return 0;
    size_t count = std::min(wanted, file.windowLength - skip);
    std::memcpy(out, file.window.data() + skip, count);
    return count;
}

bool ReadWindow(FileHandle* file, off_t offset) {
    file->window.resize(kReadAheadSize);
    file->windowLength = 0;
    ssize_t count = ReadWindowAt(file->fd, file->window.data(), offset);
    if (count < 0) return false;
    file->windowStart = offset;
    file->windowLength = static_cast<size_t>(count);
    return true;
}

// The window at offset, from the background read when it has that one; a full window has the
// next one read in the background.
bool RefillWindow(FileHandle* file, off_t offset) {
    bool read = false;
    if (!TakeReadAhead(file, offset, &read)) read = ReadWindow(file, offset);
    if (read && file->windowLength == kReadAheadSize)
        StartReadAhead(file, offset + off_t(kReadAheadSize));
    return read;
}

// The file is about to change: what was read of it before is stale.
void ForgetWindow(FileHandle* file) {
    file->windowLength = 0;
    DropReadAhead(file);
}

// Reads straight into `out` until it is full or the file ends.
bool ReadDirect(FileHandle* file, off_t offset, char* out, size_t wanted, size_t* done) {
    while (*done < wanted) {
        ssize_t count = RetryInterrupted([&] {
            return sys.pread(file->fd, out + *done, wanted - *done, offset + off_t(*done));
        });
        if (count < 0) return false;
        if (count == 0) break;
        *done += static_cast<size_t>(count);
    }
    return true;
}

// A read that the window holds whole: copied at once, the pointer moved on. False when the
// request needs the general path.
bool ReadFromWindow(FileHandle* file, LPVOID out, DWORD wanted, LPDWORD done) {
    if (!file->windowed || out == nullptr || done == nullptr) return false;
    off_t skip = file->position - file->windowStart;
    if (skip < 0 || size_t(skip) + wanted > file->windowLength) return false;
    std::memcpy(out, file->window.data() + skip, wanted);
    file->position += off_t(wanted);
    *done = wanted;
    return true;
}

// Reads at the file pointer; false with errno set on failure.
bool ReadPositioned(FileHandle* file, char* out, size_t wanted, size_t* done) {
    off_t offset = file->position;
    if (!file->windowed) return ReadDirect(file, offset, out, wanted, done);
    while (*done < wanted) {
        size_t copied = CopyFromWindow(*file, offset + off_t(*done), out + *done, wanted - *done);
        *done += copied;
        if (*done == wanted) break;
        // A window shorter than its size ends where a read found the end of the file (or a
        // false end, which a faulty file system gives: a read from there tries again).
        if (copied > 0 && file->windowLength < kReadAheadSize) break;
        if (wanted - *done >= kReadAheadSize) return ReadDirect(file, offset, out, wanted, done);
        if (!RefillWindow(file, offset + off_t(*done))) return false;
        if (file->windowLength == 0) break;
    }
    return true;
}

DWORD FailPointer(DWORD code) {
    FailWith(code);
    return INVALID_SET_FILE_POINTER;
}

// The new pointer of a positioned file; false with the last error set.
bool MovePointer(FileHandle* file, LONGLONG distance, DWORD method, LONGLONG* target) {
    off_t base = 0;
    if (method == FILE_CURRENT) base = file->position;
    struct stat st {};
    if (method == FILE_END) {
        if (!StatOpenFile(file, &st)) return FailWithErrno(errno);
        base = st.st_size;
    }
    if (distance < 0 && base + distance < 0) return FailWith(ERROR_NEGATIVE_SEEK);
    file->position = base + distance;
    *target = file->position;
    return true;
}

// Writes a regular file: held when it can be, else straight through the descriptor at the
// file pointer. Returns the errno of a failure or 0.
int WritePositioned(FileHandle* file, const char* bytes, size_t count, size_t* done) {
    ForgetWindow(file);
    if (file->holdsWrites) return HoldWrite(file, bytes, count, done);
    return WriteAllAt(file, file->position, bytes, count, done);
}

// SetFilePointer's every case but the common one (a positioned file moved to an offset from
// its start). Out of line, so that the common case does not carry the registers and stack of
// the rare ones.
[[gnu::noinline]] bool NewPointer(FileHandle* file, LONGLONG distance, DWORD method,
                                  LONGLONG* target) {
    if (file->positioned) return MovePointer(file, distance, method, target);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    *target = RetryInterrupted([&] { return sys.lseek(file->fd, off_t(distance), whence); });
    return *target >= 0 || FailWithErrno(errno);
}

// The offset an OVERLAPPED record names.
off_t OffsetOf(const OVERLAPPED& at) {
    return static_cast<off_t>((uint64_t(at.OffsetHigh) << 32) | at.Offset);
}

// A read at the offset of an OVERLAPPED record: straight from the file, never from the window,
// so that it sees what another program wrote meanwhile; the file pointer ends behind it, as on
// Windows for a handle opened for synchronous use.
BOOL ReadAtOffset(FileHandle* file, LPVOID buffer, DWORD wanted, LPDWORD done,
                  const OVERLAPPED& at) {
    *done = 0;
    if (!file->positioned) return FailWith(ERROR_INVALID_PARAMETER);
    if (!file->canRead) return FailWith(ERROR_ACCESS_DENIED);
    if (file->holdsWrites && !PassOnHeldWrites(file)) return FailWithErrno(errno);
    off_t offset = OffsetOf(at);
    size_t count = 0;
    if (!ReadDirect(file, offset, static_cast<char*>(buffer), wanted, &count))
        return FailWithErrno(errno);
    file->position = offset + off_t(count);
    *done = static_cast<DWORD>(count);
    return TRUE;
}

// A write at the end of the file (both offset halves 0xFFFFFFFF), in one step with what other
// programs append; the file pointer ends behind it. Nothing is held back for it.
int AppendAtEnd(FileHandle* file, const char* bytes, size_t count, size_t* done) {
    ForgetWindow(file);
    if (file->holdsWrites && !PassOnHeldWrites(file)) return errno;
    while (*done < count) {
        ssize_t written =
            RetryInterrupted([&] { return sys.append(file->fd, bytes + *done, count - *done); });
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        *done += static_cast<size_t>(written);
    }
    struct stat st {};
    if (StatOpenFile(file, &st)) file->position = st.st_size;
    return 0;
}

// WriteFile with an OVERLAPPED record: at the end of the file, or at its offset.
BOOL WriteWithOffset(FileHandle* file, const char* bytes, DWORD count, LPDWORD written,
                     const OVERLAPPED& at) {
    if (!file->positioned) return FailWith(ERROR_INVALID_PARAMETER);
    if (!file->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    size_t done = 0;
    int error = 0;
    if (at.Offset == 0xFFFFFFFFu && at.OffsetHigh == 0xFFFFFFFFu) {
        error = AppendAtEnd(file, bytes, count, &done);
    } else {
        ForgetWindow(file);
        if (file->holdsWrites && !PassOnHeldWrites(file)) return FailWithErrno(errno);
        off_t offset = OffsetOf(at);
        error = WriteAllAt(file, offset, bytes, count, &done);
        file->position = offset + off_t(done);
    }
    *written = static_cast<DWORD>(done);
    return error == 0 ? TRUE : FailWithErrno(error);
}

// ReadFile's every case but a read that the window holds whole. Out of line, like NewPointer.
[[gnu::noinline]] BOOL ReadOtherwise(FileHandle* file, LPVOID buffer, DWORD wanted, LPDWORD done,
                                     LPOVERLAPPED overlapped) {
    if (done == nullptr || (buffer == nullptr && wanted > 0))
        return FailWith(ERROR_INVALID_PARAMETER);
    if (overlapped != nullptr) return ReadAtOffset(file, buffer, wanted, done, *overlapped);
    *done = 0;
    if (!file->canRead) return FailWith(ERROR_ACCESS_DENIED);
    if (file->holdsWrites && !PassOnHeldWrites(file)) return FailWithErrno(errno);
    auto* out = static_cast<char*>(buffer);
    size_t count = 0;
    if (file->positioned) {
        if (!ReadPositioned(file, out, wanted, &count)) return FailWithErrno(errno);
        file->position += off_t(count);
    } else {
        ssize_t got = RetryInterrupted([&] { return sys.read(file->fd, out, wanted); });
        if (got < 0) return FailWithErrno(errno);
        count = static_cast<size_t>(got);
    }
    *done = static_cast<DWORD>(count);
    return TRUE;
}

} // namespace

bool StatOpenFile(FileHandle* file, struct stat* st) {
    if (file->holdsWrites && !PassOnHeldWrites(file)) return false;
    return RetryInterrupted([&] { return sys.fstat(file->fd, st); }) == 0;
}

} // namespace posix

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    using namespace posix;
    FileHandle* file = LookUpFile(hFile);
    if (file == nullptr) return INVALID_SET_FILE_POINTER;
    if (dwMoveMethod > FILE_END) return FailPointer(ERROR_INVALID_PARAMETER);
    LONGLONG distance = lDistanceToMove;
    if (lpDistanceToMoveHigh != nullptr)
        distance = LONGLONG(*lpDistanceToMoveHigh) * 0x100000000LL + DWORD(lDistanceToMove);
    LONGLONG target = distance;
    if (file->positioned && dwMoveMethod == FILE_BEGIN && distance >= 0)
        file->position = distance; // the common case: no size needed, nothing to check
    else if (!NewPointer(file, distance, dwMoveMethod, &target))
        return INVALID_SET_FILE_POINTER;
    auto low = static_cast<DWORD>(static_cast<unsigned long long>(target));
    if (lpDistanceToMoveHigh != nullptr) *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
    if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
    return low;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    using namespace posix;
    FileHandle* file = LookUpFile(hFile);
    if (file == nullptr) return FALSE;
    if (lpOverlapped == nullptr &&
        ReadFromWindow(file, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead))
        return TRUE;
    return ReadOtherwise(file, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    using namespace posix;
    HandleKind kind;
    if (!HandleKindOf(hFile, &kind)) return FailWith(ERROR_INVALID_HANDLE);
    if (lpNumberOfBytesWritten == nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0))
        return FailWith(ERROR_INVALID_PARAMETER);
    if (lpOverlapped != nullptr && kind != HandleKind::File)
        return FailWith(ERROR_INVALID_PARAMETER);
    *lpNumberOfBytesWritten = 0;
    auto* bytes = static_cast<const char*>(lpBuffer);
    if (kind != HandleKind::File) { // a console screen buffer
        return WriteWithHandleWriter(hFile, bytes, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
    }
    auto* file = static_cast<FileHandle*>(static_cast<HandleHeader*>(hFile));
    if (lpOverlapped != nullptr)
        return WriteWithOffset(file, bytes, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                               *lpOverlapped);
    if (!file->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    if (nNumberOfBytesToWrite == 0) return TRUE;
    size_t done = 0;
    int error = file->positioned ? WritePositioned(file, bytes, nNumberOfBytesToWrite, &done)
                                 : WriteAll(file->fd, bytes, nNumberOfBytesToWrite, &done);
    if (file->positioned) file->position += off_t(done);
    // The bytes that fit stay written and are reported, also when the write then fails.
    *lpNumberOfBytesWritten = static_cast<DWORD>(done);
    if (error != 0) return FailWithErrno(error);
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    using namespace posix;
    FileHandle* file = LookUpFile(hFile);
    if (file == nullptr) return FALSE;
    if (!file->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    off_t end = file->position;
    if (!file->positioned) end = RetryInterrupted([&] { return sys.lseek(file->fd, 0, SEEK_CUR); });
    if (end < 0) return FailWithErrno(errno);
    ForgetWindow(file);
    if (!TruncateFile(file, end)) return FailWithErrno(errno);
    return TRUE;
}

// Held bytes are written, then the file is synced to the disk. Descriptors that cannot be
// synced (a pipe, a terminal) have nothing to flush.
BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    using namespace posix;
    FileHandle* file = LookUpFile(hFile);
    if (file == nullptr) return FALSE;
    if (!file->canWrite) return FailWith(ERROR_ACCESS_DENIED);
    if (file->holdsWrites && !PassOnHeldWrites(file)) return FailWithErrno(errno);
    if (RetryInterrupted([&] { return sys.fsync(file->fd); }) != 0 && errno != EINVAL)
        return FailWithErrno(errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The size of a regular file, held writes included; other handles have no size to give.
BOOL WINAPI GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize) {
    using namespace posix;
    FileHandle* file = LookUpFile(hFile);
    if (file == nullptr) return FALSE;
    if (lpFileSize == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (!StatOpenFile(file, &st)) return FailWithErrno(errno);
    if (!S_ISREG(st.st_mode)) return FailWith(ERROR_INVALID_FUNCTION);
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}
