// Write-behind of files that no other handle may open (file_write_behind.cpp).
#pragma once

#include "file_handle.h"

#include <cstddef>
#include <sys/types.h>

namespace posix {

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

} // namespace posix
