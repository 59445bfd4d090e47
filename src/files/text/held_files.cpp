// The operations on the two files that the log's replacement holds (held_files.h).
#include "files/text/held_files.h"

#include "base/error_numbers.h"
#include "base/text_conversion.h"
#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "files/text/open_file_table.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Bytes carried over per read; what another program appends in an instant is a line or two.
constexpr DWORD CarryPieceSize = 16 * 1024;

// The name as a counted buffer, refused (BadFileNameError) when it holds a pattern or is too long.
bool CountedFileName(const Text& name, CountedName* counted) {
    WideText wide = AnsiToWide(name);
    return SetCountedName(wide, counted) && !HoldsPatternOrZero(wide);
}

FileError Recorded(const FileError& error) {
    if (Failed(error)) RecordFailure(error.Number);
    return error;
}

// The rename record for SetFileInformationByHandle: the fixed part, then the name's units.
std::vector<std::byte> RenameRecord(const CountedName& name, MoveKind kind) {
    size_t nameBytes = name.Count * sizeof(WCHAR);
    std::vector<std::byte> record(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
    if (kind == MoveKind::WhileLogHeld)
        info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    else
        info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.Units, nameBytes + sizeof(WCHAR)); // with its zero unit
    return record;
}

} // namespace

FileError DeleteNamedFile(const Text& name) {
    CountedName counted;
    if (!CountedFileName(name, &counted)) return Recorded(NumberOnly(BadFileNameError));
    FileError error;
    CallFileApi(&error, [&] { return DeleteFileW(counted.Units); });
    return Recorded(error);
}

FileError SealOutput(FileNumber number) {
    OpenFileRecord* file = FindOpenFile(number);
    if (file == nullptr) return Recorded(NumberOnly(BadFileNumberError));
    if (file->Mode != OutputMode) return Recorded(NumberOnly(BadFileModeError));
    if (file->Kind != DiskFile) return {};
    FileError error;
    CallFileApi(&error, [&] { return SetEndOfFile(file->Handle); });
    if (!Failed(error)) CallFileApi(&error, [&] { return FlushFileBuffers(file->Handle); });
    if (Failed(error)) RecordFileFailure(*file, error);
    return error;
}

FileError MoveOpenOutput(FileNumber number, const Text& newName, MoveKind kind) {
    OpenFileRecord* file = FindOpenFile(number);
    if (file == nullptr) return Recorded(NumberOnly(BadFileNumberError));
    if (file->Mode != OutputMode || !file->MadeAnew) return Recorded(NumberOnly(BadFileModeError));
    CountedName counted;
    if (!CountedFileName(newName, &counted)) return Recorded(NumberOnly(BadFileNameError));
    std::vector<std::byte> record = RenameRecord(counted, kind);
    FILE_INFO_BY_HANDLE_CLASS information =
        kind == MoveKind::WhileLogHeld ? FileRenameInfoExClass : FileRenameInfo;
    FileError error;
    CallFileApi(&error, [&] {
        return SetFileInformationByHandle(file->Handle, information, record.data(),
                                          static_cast<DWORD>(record.size()));
    });
    if (!Failed(error)) file->Moved = true;
    return Recorded(error);
}

FileError CarryOverAppended(FileNumber from, FileNumber to, uint64_t* carried) {
    const OpenFileRecord* log = FindOpenFile(from);
    OpenFileRecord* copy = FindOpenFile(to);
    if (log == nullptr || copy == nullptr) return Recorded(NumberOnly(BadFileNumberError));
    if (log->Mode != InputMode || copy->Mode != OutputMode)
        return Recorded(NumberOnly(BadFileModeError));
    std::vector<uint8_t> bytes(CarryPieceSize);
    uint64_t offset = log->Base + log->Count + *carried; // what the reading took, then the rest
    for (;;) {
        DWORD count = 0;
        FileError error = CallReadFileAt(log->Handle, offset, bytes.data(), CarryPieceSize, &count);
        if (Failed(error)) return Recorded(error);
        if (count == 0) return {};
        OVERLAPPED atTheEnd = OverlappedAt(UINT64_MAX);
        DWORD written = 0;
        CallFileApi(&error, [&] {
            return WriteFile(copy->Handle, bytes.data(), count, &written, &atTheEnd);
        });
        if (!Failed(error) && written < count) error = FileError{DiskFullError, ERROR_DISK_FULL};
        if (Failed(error)) {
            RecordFileFailure(*copy, error);
            return error;
        }
        offset += count;
        *carried += count;
    }
}
