// Stamps of files, asked of a handle or of a name through CallFileApi.
#include "files/system/file_stamps.h"

#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "base/error_numbers.h"
#include "base/text_conversion.h"

namespace {

// The entry is only asked about: its attributes are read, none of its data, so that no
// program's sharing refuses it (and it refuses no one), and a link is opened as itself.
constexpr DWORD AskAnyEntry = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

uint64_t Combined(DWORD high, DWORD low) {
    return (static_cast<uint64_t>(high) << 32) | low;
}

uint64_t TimeOf(const FILETIME& time) {
    return Combined(time.dwHighDateTime, time.dwLowDateTime);
}

// The stamp of the entry behind the name, from a handle opened on the entry itself.
ErrorNumberValue StampOfEntry(const CountedName& name, FileStamp* stamp) {
    ErrorNumberValue error = 0;
    HANDLE handle = CallCreateFile(name.Units, FILE_READ_ATTRIBUTES, AskAnyEntry, OPEN_EXISTING,
                                   &error, FILE_FLAG_OPEN_REPARSE_POINT);
    if (error != 0) return error;
    error = StampOfHandle(handle, stamp);
    ErrorNumberValue closeError = 0;
    CallFileApi(&closeError, [&] { return CloseHandle(handle); });
    return error != 0 ? error : closeError;
}

} // namespace

ErrorNumberValue StampOfHandle(HANDLE handle, FileStamp* stamp) {
    *stamp = FileStamp{};
    stamp->Exists = true;
    ErrorNumberValue ignored = 0; // the file type is taken whatever the last-error code says
    stamp->OnDisk = CallFileApi(&ignored, [&] { return GetFileType(handle); }) == FILE_TYPE_DISK;
    if (!stamp->OnDisk) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    ErrorNumberValue error = 0;
    CallFileApi(&error, [&] { return GetFileInformationByHandle(handle, &info); });
    if (error != 0) return error;
    stamp->Attributes = info.dwFileAttributes;
    stamp->Size = Combined(info.nFileSizeHigh, info.nFileSizeLow);
    stamp->LastWriteTime = TimeOf(info.ftLastWriteTime);
    stamp->VolumeSerial = info.dwVolumeSerialNumber;
    stamp->FileIndex = Combined(info.nFileIndexHigh, info.nFileIndexLow);
    stamp->Links = info.nNumberOfLinks;
    FILE_BASIC_INFO basic{};
    ErrorNumberValue noChangeTime = 0; // a system that gives none leaves it 0 in every stamp
    if (CallFileApi(&noChangeTime, [&] {
            return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
        }))
        stamp->ChangeTime = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
    return 0;
}

bool StampOfNamedFile(const Text& name, FileStamp* stamp) {
    CountedName counted;
    if (!SetCountedName(AnsiToWide(name), &counted)) {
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
    if (error == 0 && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *stamp = FileStamp{}; // a folder: no file handle is opened on it, and it has no identity
        stamp->Exists = true;
    } else if (error == 0) {
        error = StampOfEntry(counted, stamp);
    }
    if (error != 0) {
        RecordFailure(error);
        return false;
    }
    stamp->Attributes |= data.dwFileAttributes;
    return true;
}
