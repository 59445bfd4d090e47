// The files layer of the stand-in as the layers above it see it: the file calls themselves are
// the Win32 API (win32_api.h); beyond them, the std streams that are not terminals become file
// handles here, and the sizes that shape reading and writing are named for tests.
#pragma once

#include "platform/posix/win32_api.h"

#include <cstddef>
#include <sys/types.h>

namespace posix {

// Makes an open descriptor (a redirected std stream) a file handle. The handle owns the
// descriptor: CloseHandle closes it. Reads and writes go straight to the descriptor.
HANDLE WrapDescriptor(int fd);

// What the files layer offers the hooks of the layers below it (wired in wiring/wiring.cpp):
// how a file handle closes, and the held writes passed on to the OS on the way out (mayWait:
// the writes in flight are waited for).
BOOL CloseFileHandle(HANDLE handle);
void PassOnAllHeldWrites(bool mayWait);

// Reads of a file that no one else can write are served from this much of the file at a time,
// and up to kReadAheadDepth windows after the one in use are read in the background.
inline constexpr size_t kReadAheadSize = 256 * 1024;
inline constexpr size_t kReadAheadDepth = 4;

// Writes to a file that no other handle may open are held and passed on this much at a time;
// disk space for them is reserved ahead in steps of kReserveStep (file_write_behind.cpp).
inline constexpr size_t kWriteBehindSize = 64 * 1024;
inline constexpr off_t kReserveStep = 1024 * 1024;

} // namespace posix
