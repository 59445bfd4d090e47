// Write-behind of files that no other handle may open (file_write_behind.cpp).
#pragma once

#include "file_handle.h"

#include <cstddef>

namespace posix {

// Write-behind (file_write_behind.cpp) of files that no other handle may open. A write is held
// only where disk space for it is reserved, so that a full disk is still reported by the
// WriteFile whose bytes do not fit, as Windows does.
enum class HoldOutcome {
    Held,         // the bytes are taken and will be written
    WriteThrough, // not held: the caller writes them itself (nothing is held any more)
    Failed,       // bytes held before could not be written; errno set
};
// Makes a handle a write-behind one and registers it for the flush at process exit.
void StartWriteBehind(FileHandle* file);
// Takes `count` bytes written at the file pointer.
HoldOutcome HoldWrite(FileHandle* file, const char* bytes, size_t count);
// Writes what is held (before the file is read, sized or truncated); false with errno set.
bool PassOnHeldWrites(FileHandle* file);
// Before the descriptor is closed: passes the held bytes on, gives back the disk space
// reserved beyond the end and unregisters the handle; false with errno set on a failure.
bool EndWriteBehind(FileHandle* file);
// The file was truncated: what was reserved past its new end is free again.
void ForgetReservation(FileHandle* file);
// On the way out of the process (ExitProcess, exit, fatal signals): passes on what every
// handle holds, as Windows keeps what WriteFile took when a process ends. `mayWait` false
// (signal handlers) skips the flush when another thread is inside the write-behind.
void PassOnAllHeldWrites(bool mayWait);

} // namespace posix
