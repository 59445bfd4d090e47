// Why the log stays as it was, one cause each, and how a failure is told apart by its cause:
// the system's own error code beside the error number, and what stands at the file's name.
#pragma once

#include "files/file_error.h"
#include "files/file_stamps.h"
#include "files/named_entry.h"

#include <cstddef>
#include <cstdint>

enum class KeepReason : uint8_t {
    // The log's folder.
    NoFolder,             // it does not exist
    FolderNameTooLong,    // its name leaves no room for the file names
    FolderNameUnusable,   // its name has letters that the system cannot spell
    FolderNameHasPattern, // its name has a "?" or a "*", which no file name may hold
    // The log, as it is opened.
    NoLog,           // there is none in the folder: Y makes none
    LogHeld,         // another program holds it (a sharing or lock violation)
    LogNoPermission, // the user may not read it
    LogIsFolder,     // a folder, or a link to one
    LogDanglingLink, // a link to a file that does not exist
    LogLinkToItself, // a link that leads back to itself
    LogNotOpened,    // any other failure of the open
    LogNotPlainFile, // a device or a pipe
    // Its reading.
    LogReadFailed,       // a read failed
    LogLineTooLong,      // a line longer than the reader holds
    LogEndMarker,        // a 0x1A byte stopped the reading before the log's end
    LogChangedWhileRead, // it changed between its opening and the end of the reading
    LogNotReadWhole,     // not every byte of it, from its first to its last, was handed to the
                         // selection rule in order
    NoLineKept,          // it had lines, and not one of them was kept
    // The copy.
    CopyHeld,           // another program holds ALL.TMP
    CopyNoPermission,   // the user may not write ALL.TMP, or create it in the folder
    CopyReadOnly,       // ALL.TMP is read-only
    CopyHiddenOrSystem, // ALL.TMP is hidden or a system file, which it would pass on
    CopyNotOwnFile,     // ALL.TMP is a folder, a link, a device or a second name of a file
    CopyIsMountPoint,   // another file system is mounted on ALL.TMP, which cannot be removed
    DiskFull,           // the disk is full
    DiskWriteProtected, // the disk or the file system is read-only
    CopyNotWritten,     // ALL.TMP could not be written in full for another reason
    FolderGone,         // the folder was moved or deleted during the run
    // Right before the move, and the move.
    LogChangedAfterRead, // written, replaced or created after the reading
    LogIsLink,           // ALL.TXT became a link
    CopyChanged,         // ALL.TMP was written anew by someone else (another run)
    LogProtected,        // the log is read-only, hidden or a system file
    CopyNotPlain,        // the copy became read-only, hidden or a system file
    FileHeld,            // the log or the copy stayed in another program's hands
    ReplaceNoPermission, // the user may not replace the log in its folder
    LogIsMountPoint,     // another file system is mounted on ALL.TXT
    DiskFullAtMove,      // the disk or the user's quota is full at the move
    LogOwnedByAnother,   // the copy cannot be given the log's owner (natively: another user's)
    LogGroupNotOwn,      // the copy cannot be given the log's group (natively: not the user's)
    RenameFailed,        // the rename failed for another reason: natively also when the log's
                         // access (mode, ACL, user attributes) cannot be passed on to the copy
    // After a move that went through (LogReport::AfterMove).
    MoveNotProven, // the file now named ALL.TXT is not the copy
    LateLinesLost, // what was appended to the old log meanwhile could not be carried over
};
// How many reasons there are: the tables that give each its words walk them all.
inline constexpr size_t KeepReasonCount = static_cast<size_t>(KeepReason::LateLinesLost) + 1;

// Why an existing log (its name is taken) could not be opened for reading.
KeepReason WhyLogNotOpened(const FileError& error, NamedEntry entry);
// Why the copy could not be opened for writing, from the failure and what its name held then
// (copy: the stamp of the name, the entry itself: a folder or a link is no plain file; Exists
// false when it held nothing; isTheLog: it is the log under another name).
KeepReason WhyCopyNotOpened(const FileError& error, const FileStamp& copy, bool isTheLog);
// Why an earlier ALL.TMP could not be removed for the new copy.
KeepReason WhyCopyNotRemoved(const FileError& error);
// Why a write, the flush or the close of the copy failed.
KeepReason WhyCopyNotWritten(const FileError& error);
// Why the rename failed, once the checks before it found nothing; heldByAnother: a probe found
// the log or the copy open in another program.
KeepReason WhyNotRenamed(const FileError& error, bool heldByAnother);
// Whether the failure is one that goes away when another program lets go of the file: a
// sharing or lock violation. No other failure is worth waiting for.
bool IsSharingConflict(const FileError& error);
