// What stands at a name: the entry's own attributes, and for a link an open of what it leads to,
// asked for attributes alone (FILE_FLAG_BACKUP_SEMANTICS, so that a folder opens too).
#include "files/log/named_entry.h"

#include "base/error_numbers.h"
#include "base/text_conversion.h"
#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "files/system/file_stamps.h"

namespace {

constexpr DWORD AnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsMissing(const FileError& error) {
    return error.Number == FileNotFoundError || error.Number == PathNotFoundError;
}

NamedEntry WhereLinkLeads(const CountedName& name) {
    FileError error;
    HANDLE handle = CallCreateFile(name.Units, FILE_READ_ATTRIBUTES, AnySharing, OPEN_EXISTING,
                                   &error, FILE_FLAG_BACKUP_SEMANTICS);
    if (error.Code == ERROR_CANT_RESOLVE_FILENAME) return NamedEntry::LinkToItself;
    if (IsMissing(error)) return NamedEntry::LinkToNothing;
    if (Failed(error)) return NamedEntry::Unknown;
    FileStamp target;
    ErrorNumberValue stamped = StampOfHandle(handle, &target);
    ErrorNumberValue ignored = 0;
    CallFileApi(&ignored, [&] { return CloseHandle(handle); });
    if (stamped != 0) return NamedEntry::Unknown;
    bool folder = (target.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return folder ? NamedEntry::LinkToFolder : NamedEntry::LinkToFile;
}

} // namespace

NamedEntry EntryAt(const Text& name) {
    CountedName counted;
    if (!SetCountedName(AnsiToWide(name), &counted)) return NamedEntry::Unknown;
    FileError error;
    DWORD attributes = CallFileApi(&error, [&] { return GetFileAttributesW(counted.Units); });
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IsMissing(error) ? NamedEntry::Nothing : NamedEntry::Unknown;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return WhereLinkLeads(counted);
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return folder ? NamedEntry::Folder : NamedEntry::File;
}
