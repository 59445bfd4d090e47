// Windows last-error codes to error numbers.
#include "files/system/error_table.h"

#include "base/error_numbers.h"

#include <array>

namespace {

constexpr std::array<ErrorNumberValue, 40> LowCodes = {
    PathFileAccessError,     // 0
    PathFileAccessError,     // 1 ERROR_INVALID_FUNCTION
    FileNotFoundError,       // 2 ERROR_FILE_NOT_FOUND
    PathNotFoundError,       // 3 ERROR_PATH_NOT_FOUND
    TooManyFilesError,       // 4 ERROR_TOO_MANY_OPEN_FILES
    PermissionDeniedError,   // 5 ERROR_ACCESS_DENIED
    InternalError,           // 6 ERROR_INVALID_HANDLE
    FirstFatalError,         // 7 ERROR_ARENA_TRASHED
    OutOfMemoryError,        // 8 ERROR_NOT_ENOUGH_MEMORY
    FirstFatalError,         // 9 ERROR_INVALID_BLOCK
    FirstFatalError,         // 10 ERROR_BAD_ENVIRONMENT
    InternalError,           // 11 ERROR_BAD_FORMAT
    InternalError,           // 12 ERROR_INVALID_ACCESS
    InternalError,           // 13 ERROR_INVALID_DATA
    OutOfMemoryError,        // 14 ERROR_OUTOFMEMORY
    DeviceUnavailableError,  // 15 ERROR_INVALID_DRIVE
    PathFileAccessError,     // 16 ERROR_CURRENT_DIRECTORY
    RenameAcrossDrivesError, // 17 ERROR_NOT_SAME_DEVICE
    FileNotFoundError,       // 18 ERROR_NO_MORE_FILES
    PermissionDeniedError,   // 19 ERROR_WRITE_PROTECT
    DeviceUnavailableError,  // 20 ERROR_BAD_UNIT
    DiskNotReadyError,       // 21 ERROR_NOT_READY
    InternalError,           // 22 ERROR_BAD_COMMAND
    DiskMediaError,          // 23 ERROR_CRC
    InternalError,           // 24 ERROR_BAD_LENGTH
    DiskMediaError,          // 25 ERROR_SEEK
    DiskMediaError,          // 26 ERROR_NOT_DOS_DISK
    DiskMediaError,          // 27 ERROR_SECTOR_NOT_FOUND
    DiskMediaError,          // 28 ERROR_OUT_OF_PAPER
    DiskMediaError,          // 29 ERROR_WRITE_FAULT
    DiskMediaError,          // 30 ERROR_READ_FAULT
    DiskMediaError,          // 31 ERROR_GEN_FAILURE
    PermissionDeniedError,   // 32 ERROR_SHARING_VIOLATION
    PermissionDeniedError,   // 33 ERROR_LOCK_VIOLATION
    DiskMediaError,          // 34 ERROR_WRONG_DISK
    DiskMediaError,          // 35
    PermissionDeniedError,   // 36 ERROR_SHARING_BUFFER_EXCEEDED
    PathFileAccessError,     // 37
    InputPastEndError,       // 38 ERROR_HANDLE_EOF
    DiskFullError,           // 39 ERROR_HANDLE_DISK_FULL
};

} // namespace

ErrorNumberValue ErrorNumberForCode(DWORD code) {
    if (code < LowCodes.size()) return LowCodes[code];
    if (code == ERROR_INVALID_PARAMETER) return InvalidArgumentError;
    if (code == ERROR_DISK_FULL) return DiskFullError;
    return PathFileAccessError;
}
