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

// Stats a path with interrupted calls retried; false with errno set.
bool StatPath(const std::string& path, struct stat* st);

// True when another handle holds the file open (it has a share-mode lock on it), so that
// deleting or renaming it must fail with ERROR_SHARING_VIOLATION.
bool HeldByAnotherHandle(const std::string& path);

// Win32 FILETIME (100 ns since 1601) for a POSIX time.
FILETIME FileTimeOf(const struct timespec& time);

} // namespace posix
