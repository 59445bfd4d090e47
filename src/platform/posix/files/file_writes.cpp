// Writing all of a buffer to a descriptor, at the handle's position or straight on: the one
// write loop under both WriteFile (file_io.cpp) and the write-behind (file_write_behind.cpp).
#include "internal/file_handle.h"
#include "internal/file_writes.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <cerrno>
#include <unistd.h>

namespace posix {

// Writes all bytes unless a call fails; returns the errno of the failure or 0.
int WriteAll(int fd, const char* bytes, size_t wanted, size_t* done) {
    while (*done < wanted) {
        ssize_t count =
            RetryInterrupted([&] { return sys.write(fd, bytes + *done, wanted - *done); });
        if (count < 0) return errno;
        if (count == 0) return ENOSPC;
        *done += static_cast<size_t>(count);
    }
    return 0;
}

int WriteAllAt(FileHandle* file, off_t offset, const char* bytes, size_t count, size_t* done) {
    if (file->osPosition != offset) {
        off_t result = RetryInterrupted([&] { return sys.lseek(file->fd, offset, SEEK_SET); });
        file->osPosition = result;
        if (result < 0) return errno;
    }
    int error = WriteAll(file->fd, bytes, count, done);
    file->osPosition = error == 0 ? offset + off_t(*done) : -1;
    return error;
}

} // namespace posix
