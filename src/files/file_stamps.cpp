// Stamps of files, asked of the open handle or of the name through CallFileApi.
#include "files/file_stamps.h"

#include "files/call_file_api.h"
#include "files/counted_name.h"
#include "files/open_file_table.h"
#include "frame/error_numbers.h"
#include "frame/text_conversion.h"

namespace {

uint64_t Combined(DWORD high, DWORD low) {
    return (static_cast<uint64_t>(high) << 32) | low;
}

uint64_t TimeOf(const FILETIME& time) {
    return Combined(time.dwHighDateTime, time.dwLowDateTime);
}

} // namespace

bool StampOfWholeReadFile(FileNumber number, FileStamp* stamp) {
    const OpenFileRecord* file = FindOpenFile(number);
    if (file == nullptr || file->Mode != InputMode || file->Kind != DiskFile) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    ErrorNumberValue error = 0;
    CallFileApi(&error, [&] { return GetFileInformationByHandle(file->Handle, &info); });
    if (error != 0) {
        RecordFailure(error);
        return false;
    }
    *stamp = FileStamp{true, info.dwFileAttributes, Combined(info.nFileSizeHigh, info.nFileSizeLow),
                       TimeOf(info.ftLastWriteTime)};
    uint64_t bytesRead = file->Base + file->Count;
    return file->Position == file->Count && stamp->Size == bytesRead;
}

bool StampOfNamedFile(const Text& name, FileStamp* stamp) {
    CountedName counted;
    if (!CopyName(AnsiToWide(name), &counted)) {
        RecordFailure(BadFileNameError);
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ErrorNumberValue error = 0;
    CallFileApi(&error,
                [&] { return GetFileAttributesExW(counted.Units, GetFileExInfoStandard, &data); });
    if (error == FileNotFoundError || error == PathNotFoundError) { // nothing by that name
        *stamp = FileStamp{};
        return true;
    }
    if (error != 0) {
        RecordFailure(error);
        return false;
    }
    *stamp = FileStamp{true, data.dwFileAttributes, Combined(data.nFileSizeHigh, data.nFileSizeLow),
                       TimeOf(data.ftLastWriteTime)};
    return true;
}

bool SameContentStamp(const FileStamp& a, const FileStamp& b) {
    if (a.Exists != b.Exists) return false;
    return !a.Exists || (a.Size == b.Size && a.LastWriteTime == b.LastWriteTime);
}
