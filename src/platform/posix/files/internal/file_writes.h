// Writing every byte through a descriptor (file_writes.cpp).
#pragma once

#include "file_handle.h"

#include <cstddef>
#include <sys/types.h>

namespace posix {

// Writes all bytes through the descriptor (at `offset` for WriteAllAt) unless a call fails;
// returns the errno of the failure or 0, with *done the bytes written (file_writes.cpp).
int WriteAll(int fd, const char* bytes, size_t wanted, size_t* done);
int WriteAllAt(FileHandle* file, off_t offset, const char* bytes, size_t count, size_t* done);

} // namespace posix
