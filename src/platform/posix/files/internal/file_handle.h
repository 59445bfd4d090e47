// The record behind a file handle, shared by the file calls (file_*.cpp).
//
// Share mode: every open for reading or writing takes a flock with the open. Share mode 0
// takes it exclusive, any share mode with FILE_SHARE_READ or FILE_SHARE_WRITE takes it shared,
// so an exclusive open fails while any other handle is open and any open fails while an
// exclusive one is. Two shared opens never conflict, whatever their share bits (Windows would
// refuse, say, a writer when the other handle shares reading only). An open with no access
// (neither GENERIC_READ nor GENERIC_WRITE) takes no lock.
#pragma once

#include "platform/posix/base/handles.h"
#include "platform/posix/files/files.h"
#include "platform/posix/win32_api.h"

#include <sys/stat.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace posix {

struct ReadAhead;

struct FileHandle : HandleHeader {
    int fd = -1;
    std::string path; // the name it was opened by, and moved to since (empty: a wrapped descriptor)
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

// The file behind a live file handle, or nullptr with ERROR_INVALID_HANDLE set. Inline: every
// 128-byte read of a log looks its handle up twice.
inline FileHandle* LookUpFile(HANDLE handle) {
    auto* file = HandleAs<FileHandle>(handle, HandleKind::File);
    if (file == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The status of an open file, with the bytes held back for it written first so that its size
// counts them; false with errno set (file_io.cpp).
bool StatOpenFile(FileHandle* file, struct stat* st);

} // namespace posix
