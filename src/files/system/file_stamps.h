// Stamps of files: a file's existence, kind, attributes, size, last-write and change times and
// identity
// (volume serial number and file index), taken to tell whether a file is still the one that was
// read or written; how two stamps compare; and how a stamp is taken, of an open handle or of a
// name. (The stamps of the files open in the text-file layer, by their numbers: text_files.h.)
#pragma once

#include "base/error_state.h"
#include "base/text.h"
#include "platform/win32.h"

#include <cstdint>

struct FileStamp {
    bool Exists = false;
    bool OnDisk = false;     // GetFileType said FILE_TYPE_DISK
    uint32_t Attributes = 0; // FILE_ATTRIBUTE_* bits
    uint64_t Size = 0;
    uint64_t LastWriteTime = 0; // 100 ns units since 1601
    // When the file's content or its entry last changed (FILE_BASIC_INFO's ChangeTime, natively
    // the inode's change time), which no program can set back as it can the last-write time; 0
    // where the system gives none.
    uint64_t ChangeTime = 0;
    uint32_t VolumeSerial = 0; // with FileIndex: which file it is, whatever its names
    uint64_t FileIndex = 0;
    uint32_t Links = 0; // the names the file has (nNumberOfLinks): more than one is a hard link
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
// Whether two stamps describe the same file with the same content: both missing, or the same
// identity with the same size, last-write time and change time (a rewrite whose last-write time
// was set back still moves the change time on).
inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
    if (a.Exists != b.Exists) return false;
    return !a.Exists || (SameIdentity(a, b) && a.Size == b.Size &&
                         a.LastWriteTime == b.LastWriteTime && a.ChangeTime == b.ChangeTime);
}
// Whether a stamp (of a name: hidden and system included) shows a read-only, hidden or system
// file. Such a log is never replaced, and such a copy never takes its place: it would pass the
// attributes on to the log.
inline bool HasProtectedAttributes(const FileStamp& stamp) {
    constexpr uint32_t Protected =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (stamp.Attributes & Protected) != 0;
}
// Whether a stamp shows a file that is not one of its own: a file with another name besides
// (a hard link), which the copy must never be.
inline bool HasOtherNames(const FileStamp& stamp) {
    return stamp.Links > 1;
}
// Whether a stamp is of a plain file on the disk: not a folder, link, device or pipe.
inline bool IsPlainFile(const FileStamp& stamp) {
    constexpr uint32_t NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return stamp.Exists && stamp.OnDisk && (stamp.Attributes & NotPlain) == 0;
}

// --- Taking a stamp
// ---------------------------------------------------------------------------------------------

// The stamp of an open handle: its kind, and for a disk file what GetFileInformationByHandle
// says. 0 or the error number of the failure (nothing is recorded).
ErrorNumberValue StampOfHandle(HANDLE handle, FileStamp* stamp);
// The stamp of the entry that a name designates, the entry itself: a link is not followed but
// stamped as a reparse point. The attributes are those the name has (hidden and system
// included). A folder's stamp has its attributes alone. A missing file (or folder) gives a
// stamp whose Exists is false. False when the file system cannot say (the failure is recorded).
bool StampOfNamedFile(const Text& name, FileStamp* stamp);
