// Stamps of files: existence, kind, attributes, size, last-write time and identity (volume
// serial number and file index), taken to tell whether a file is still the one that was read or
// written.
#pragma once

#include "files/text_files.h"
#include "frame/error_state.h"
#include "platform/win32.h"

#include <cstdint>

struct FileStamp {
    bool Exists = false;
    bool OnDisk = false;     // GetFileType said FILE_TYPE_DISK
    uint32_t Attributes = 0; // FILE_ATTRIBUTE_* bits
    uint64_t Size = 0;
    uint64_t LastWriteTime = 0; // 100 ns units since 1601
    uint32_t VolumeSerial = 0;  // with FileIndex: which file it is, whatever its names
    uint64_t FileIndex = 0;
};

// Whether two existing stamps carry the same identity. A file system that gives no file index
// (0) gives every file the same identity.
inline bool SameIdentity(const FileStamp& a, const FileStamp& b) {
    return a.Exists && b.Exists && a.VolumeSerial == b.VolumeSerial && a.FileIndex == b.FileIndex;
}
// Whether two stamps are known to be of the very same file (hard links included): the same
// identity, and one that names a file.
inline bool SameFile(const FileStamp& a, const FileStamp& b) {
    return SameIdentity(a, b) && a.FileIndex != 0;
}

// The stamp of an open handle: its kind, and for a disk file what GetFileInformationByHandle
// says. 0 or the error number of the failure (nothing is recorded).
ErrorNumberValue StampOfHandle(HANDLE handle, FileStamp* stamp);
// The stamp of an open disk file, from its handle. False when the number is not open or not a
// disk file, or the handle cannot be asked (the failure is recorded).
bool StampOfOpenFile(FileNumber number, FileStamp* stamp);
// The stamp of an input file that was read to its physical end and is still the file it was
// when it was opened (same size, last-write time and identity), taken when it was opened.
// False when the file is not a disk file, holds more bytes than were read, changed while it was
// read, or cannot be asked (the failure is recorded).
bool StampOfWholeReadFile(FileNumber number, FileStamp* stamp);
// The stamp of the entry that a name designates, the entry itself: a link is not followed but
// stamped as a reparse point. The attributes are those the name has (hidden and system
// included). A missing file (or folder) gives a stamp whose Exists is false. False when the
// file system cannot say (the failure is recorded).
bool StampOfNamedFile(const Text& name, FileStamp* stamp);
// Whether two stamps describe the same file with the same content: both missing, or the same
// identity with the same size and last-write time.
bool SameStamp(const FileStamp& a, const FileStamp& b);
// Whether a stamp is of a plain file on the disk: not a folder, link, device or pipe.
bool IsPlainFile(const FileStamp& stamp);
