// Background read-ahead of windowed files (file_read_ahead.cpp).
#pragma once

#include "file_handle.h"

#include <sys/types.h>

namespace posix {

// Reads the window of kReadAheadSize bytes at offset into bytes, as Windows reads a file: a read
// that hands over fewer bytes than asked is followed by the next, until the window is full, a
// read hands over nothing (the end of the file) or fails. The bytes read, or -1 with errno set
// when the first read fails; a failure after some bytes gives those bytes, and the read at the
// window's end then meets the failure again.
ssize_t ReadWindowAt(int fd, char* bytes, off_t offset);
// Asks for the window at offset to be read in the background (the thread starts on first use;
// where it cannot, nothing is read ahead and TakeReadAhead says so).
void StartReadAhead(FileHandle* file, off_t offset);
// When the background read was of the window at offset: makes it the file's window and sets
// *read (false with errno set when that read failed), then true. Otherwise false: the caller
// reads the window itself.
bool TakeReadAhead(FileHandle* file, off_t offset, bool* read);
// Throws away what was read ahead (the file is about to change).
void DropReadAhead(FileHandle* file);
// Ends the background thread; before the descriptor is closed.
void StopReadAhead(FileHandle* file);

} // namespace posix
