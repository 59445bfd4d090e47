// The checks that keep a copy plain (plain_copy.h).
#include "files/plain_copy.h"

#include "files/call_file_api.h"
#include "base/error_numbers.h"

ErrorNumberValue RefusalToOverwrite(const OpenFileRecord& file) {
    if ((file.AsOpened.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return PermissionDeniedError;
    if (HasOtherNames(file.AsOpened)) return PermissionDeniedError;
    ErrorNumberValue error = 0;
    DWORD attributes = CallFileApi(&error, [&] { return GetFileAttributesW(file.Name); });
    if (error != 0 || attributes == INVALID_FILE_ATTRIBUTES) return 0;
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & kept) != 0 ? PermissionDeniedError : 0;
}
