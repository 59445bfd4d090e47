// A failure of a file-system call as the Files subsystem keeps it: the error number that
// RecordFailure is given, and beside it the system's own last-error code, which tells causes
// apart that share a number (access denied, a sharing violation and a lock violation are all
// PermissionDeniedError), so that the run can name the real one.
#pragma once

#include "base/error_state.h"
#include "platform/win32.h"

struct FileError {
    ErrorNumberValue Number = 0; // 0: the call went through
    DWORD Code = 0;              // the last-error code the call left, 0 where none was given
};

inline bool Failed(const FileError& error) {
    return error.Number != 0;
}

// A failure that has a number but no system code behind it (a check of the program's own).
inline FileError NumberOnly(ErrorNumberValue number) {
    return FileError{number, 0};
}
