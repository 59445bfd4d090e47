// Stamps of open files: the handle's stamp, and the input file's stamp from its opening checked
// against the bytes that were read.
#include "files/open_file_stamps.h"

#include "base/error_state.h"
#include "files/file_stamps.h"
#include "files/open_file_table.h"

bool StampOfOpenFile(FileNumber number, FileStamp* stamp) {
    const OpenFileRecord* file = FindOpenFile(number);
    if (file == nullptr || file->Kind != DiskFile) return false;
    if (ErrorNumberValue error = StampOfHandle(file->Handle, stamp)) {
        RecordFailure(error);
        return false;
    }
    return true;
}

bool StampOfWholeReadFile(FileNumber number, FileStamp* stamp) {
    const OpenFileRecord* file = FindOpenFile(number);
    if (file == nullptr || file->Mode != InputMode) return false;
    FileStamp now;
    if (!StampOfOpenFile(number, &now)) return false;
    *stamp = file->AsOpened;
    uint64_t bytesRead = file->Base + file->Count;
    return file->Position == file->Count && now.Size == bytesRead && SameStamp(now, *stamp);
}
