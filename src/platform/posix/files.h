// Files of the stand-in: what the file calls (file_*.cpp) share, and WrapDescriptor for the
// std streams.
//
// Share mode: every open for reading or writing takes a flock with the open. Share mode 0
// takes it exclusive, any share mode with FILE_SHARE_READ or FILE_SHARE_WRITE takes it shared,
// so an exclusive open fails while any other handle is open and any open fails while an
// exclusive one is. Two shared opens never conflict, whatever their share bits (Windows would
// refuse, say, a writer when the other handle shares reading only). An open with no access
// (neither GENERIC_READ nor GENERIC_WRITE) takes no lock.
#pragma once

#include "handles.h"
#include "win32_api.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace posix {

// Makes an open descriptor (a redirected std stream) a file handle. The handle owns the
// descriptor: CloseHandle closes it. Reads and writes go straight to the descriptor.
HANDLE WrapDescriptor(int fd);

// --- shared by the file calls ---------------------------------------------------------------

// Reads of a file that no one else can write are served from this much of the file at a time.
inline constexpr size_t kReadAheadSize = 256 * 1024;

struct ReadAhead;

// Writes to a file that no other handle may open are held and passed on this much at a time;
// disk space for them is reserved ahead in steps of kReserveStep (file_write_behind.cpp).
inline constexpr size_t kWriteBehindSize = 64 * 1024;
inline constexpr off_t kReserveStep = 1024 * 1024;

struct FileHandle : HandleHeader {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool positioned = false; // a regular file opened by CreateFileW: the stand-in keeps the pointer
    bool windowed = false;   // positioned, readable, and no other handle may write the file
    off_t position = 0;      // the file pointer (positioned files)
    off_t osPosition = -1;   // where the descriptor's own offset is; -1 when not known
    std::vector<char> window; // read-ahead: the file's bytes from windowStart on
    off_t windowStart = 0;
    size_t windowLength = 0;
    ReadAhead* readAhead = nullptr; // the background read of the next window, once started
    bool holdsWrites = false;       // positioned, writable, share mode 0, space can be reserved
    std::vector<char> held;         // written bytes not yet passed to the OS, from heldStart on
    size_t heldLength = 0;
    off_t heldStart = 0;
    off_t reservedStart = 0; // disk space is reserved for [reservedStart, reservedEnd)
    off_t reservedEnd = 0;
};

// Background read-ahead (file_read_ahead.cpp) of windowed files.
// Asks for the window at offset to be read in the background (the thread starts on first use).
void StartReadAhead(FileHandle* file, off_t offset);
// When the background read was of the window at offset: makes it the file's window and sets
// *read (false with errno set when that read failed), then true. Otherwise false: the caller
// reads the window itself.
bool TakeReadAhead(FileHandle* file, off_t offset, bool* read);
// Throws away what was read ahead (the file is about to change).
void DropReadAhead(FileHandle* file);
// Ends the background thread; before the descriptor is closed.
void StopReadAhead(FileHandle* file);

// Write-behind (file_write_behind.cpp) of files that no other handle may open. A write is held
// only where disk space for it is reserved, so that a full disk is still reported by the
// WriteFile whose bytes do not fit, as Windows does. A handle that stops holding leaves the
// write-behind at once (what it held passed on, its reserved space given back), so that the flush
// at process exit never touches a file that the program's thread writes without the lock.
// Makes a handle a write-behind one and registers it for the flush at process exit.
void StartWriteBehind(FileHandle* file);
// Takes `count` bytes written at the file pointer of a handle that holds writes: held, or
// written through (a write larger than the held piece, or the handle stops holding); either way
// under the write-behind lock. Returns the errno of a failure or 0, with *done the bytes taken.
int HoldWrite(FileHandle* file, const char* bytes, size_t count, size_t* done);
// Writes what is held (before the file is read, sized or truncated); false with errno set.
bool PassOnHeldWrites(FileHandle* file);
// Before the descriptor is closed: passes the held bytes on, gives back the disk space
// reserved beyond the end and unregisters the handle; false with errno set on a failure.
bool EndWriteBehind(FileHandle* file);
// SetEndOfFile: passes on what is held, then cuts the file at `end`, under the write-behind lock
// (the flush at process exit gives reserved space back by a truncation of its own); false with
// errno set.
bool TruncateFile(FileHandle* file, off_t end);
// On the way out of the process (ExitProcess, exit, fatal signals): passes on what every
// handle holds, as Windows keeps what WriteFile took when a process ends. `mayWait` false
// (signal handlers) skips the flush when another thread is inside the write-behind.
void PassOnAllHeldWrites(bool mayWait);

// Writes all bytes through the descriptor (at `offset` for WriteAllAt) unless a call fails;
// returns the errno of the failure or 0, with *done the bytes written (file_writes.cpp).
int WriteAll(int fd, const char* bytes, size_t wanted, size_t* done);
int WriteAllAt(FileHandle* file, off_t offset, const char* bytes, size_t count, size_t* done);

// The file behind a live file handle, or nullptr with ERROR_INVALID_HANDLE set. Inline: every
// 128-byte read of a log looks its handle up twice.
inline FileHandle* LookUpFile(HANDLE handle) {
    auto* file = HandleAs<FileHandle>(handle, HandleKind::File);
    if (file == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The POSIX path for a Win32 name: UTF-8, '\' becomes '/'. A null name gives false with
// ERROR_INVALID_PARAMETER, an empty one false with ERROR_PATH_NOT_FOUND.
bool PosixPath(LPCWSTR name, std::string* path);

// The last component of a path.
std::string_view LastComponent(std::string_view path);

// The Win32 attributes of an existing entry: DIRECTORY or ARCHIVE, READONLY when no write
// permission bit is set, HIDDEN and SYSTEM from the user.DOSATTRIB extended attribute in
// Samba's "0x%x" text form; without that attribute a name starting with "." is hidden.
DWORD AttributesOf(const std::string& path, const struct stat& st);
bool IsReadOnly(const struct stat& st);

// Stats a path with interrupted calls retried; false with errno set (file_names.cpp).
bool StatPath(const std::string& path, struct stat* st);
// The status of an open file, with the bytes held back for it written first so that its size
// counts them; false with errno set (file_io.cpp).
bool StatOpenFile(FileHandle* file, struct stat* st);

// True when another handle holds the file open (it has a share-mode lock on it), so that
// deleting or renaming it must fail with ERROR_SHARING_VIOLATION.
bool HeldByAnotherHandle(const std::string& path);

// Win32 FILETIME (100 ns since 1601) for a POSIX time.
FILETIME FileTimeOf(const struct timespec& time);
// The entry's times as Win32 gives them (a POSIX file has no creation time: the last write
// stands in for it).
FILETIME LastWriteTimeOf(const struct stat& st);
FILETIME LastAccessTimeOf(const struct stat& st);

} // namespace posix
