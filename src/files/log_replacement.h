// The log's replacement: everything that makes the answer Y safe, in one place, as a lock file
// is in other programs. The log is opened and its stamp taken; the copy is made beside it; at
// the end of the reading the log must still be the file it was when it was opened, read to its
// physical end, every byte of it handed to the selection rule in order; the copy must be
// written, flushed to the disk and still the plain file this run closed, never the log or any
// other file under a second name; right before each try of the one-step rename both names must
// still hold what they held (a log written just before it was opened is read again for that);
// the copy must take the log's owner and group, or the log stays; a file that another program
// holds for a moment is waited out. The answer is one outcome: replaced, or kept and why, so that the run can tell
// the operator what became of the log.
#pragma once

#include "base/error_state.h"
#include "base/text.h"
#include "files/content_digest.h"
#include "files/file_stamp.h"
#include "files/text_files.h"

#include <cstdint>

// What became of the log. Replaced, or the first reason found that kept it.
enum class LogOutcome : uint8_t {
    Replaced,
    NoLineKept,          // the log had lines, and not one of them was kept
    NoFolder,            // the log's folder does not exist
    FolderNameTooLong,   // the folder's name leaves no room for the file names
    FolderNameUnusable,  // the folder's name holds a character no file name may have
    LogHeld,             // another program held the log, or it may not be read
    LogNotPlainFile,     // a folder, a device or a pipe
    LogEndMarker,        // a 0x1A byte stopped the reading before the log's end
    LogLineTooLong,      // a line too long to hold
    LogReadFailed,       // a read of the log failed
    LogChangedWhileRead, // the log changed between its opening and the end of the reading
    CopyNotWritten,      // ALL.TMP could not be opened, written, flushed or closed
    CopyNotOwnFile,      // ALL.TMP is a link, a device, a pipe or a second name of a file
    LogChangedAfterRead, // written, replaced or created after the reading
    LogIsLink,           // ALL.TXT is a link to a log elsewhere
    CopyChanged,         // ALL.TMP was written anew by someone else (another run)
    LogProtected,        // the log is read-only, hidden or a system file
    CopyNotPlain,        // the copy became read-only, hidden or a system file
    FileHeld,            // the log or the copy stayed in another program's hands
    RenameFailed,        // the rename failed for another reason: natively also when the log's
                         // access (mode, ACL, user attributes) cannot be passed on to the copy
    LogNotReadWhole,     // not every byte of the log, from its first to its last, was handed to
                         // the selection rule in order
    LogOwnedByAnother,   // natively: the copy cannot be given the log's owner (LogOwner names it)
    LogGroupNotOwn,      // natively: the copy cannot be given the log's group (LogOwner names it)
};

constexpr FileNumber LogFileNumber = 1;
constexpr FileNumber CopyFileNumber = 2;

struct LogReplacement {
    Text Folder;                    // ends in its separator; the files are ALL.TXT and ALL.TMP
    ErrorNumberValue LogOpenError;  // why the log could not be opened, 0 when it was
    ErrorNumberValue CopyOpenError; // the same for the copy
    uint32_t ReadMark;              // the failure count once both were opened
    LogOutcome Kept;                // Replaced while nothing has kept the log yet
    bool CopyComplete;              // every kept line is in ALL.TMP, closed, and still there
    FileStamp LogAsRead;            // the log as opened and read; Exists false when there was none
    FileStamp CopyAsClosed;         // the copy by its name once closed
    Text LogOwner;                  // the name of the log's owner (or group) that kept it
    ContentDigest ReadDigest;       // of the log's bytes as read, where its stamps cannot vouch
};

// Opens the log in the folder for input as LogFileNumber and creates or empties ALL.TMP beside
// it as CopyFileNumber, noting how each open went. Records what fails, as every file operation
// does; the error state must be attached.
void OpenLogAndCopy(LogReplacement* replacement, const Text& folder);
// Closes both files after the copy loop and notes whether the log could be replaced: read to
// its physical end and unchanged, the copy complete (for a replace also flushed to the disk)
// and still this run's own plain file. anyRead and anyKept: whether the loop read a line, and
// kept one.
void CloseLogAndCopy(LogReplacement* replacement, bool replacing, bool anyRead, bool anyKept);
// Puts the copy in the log's place in one step, after the checks, trying again for about two
// seconds while a file is in use. The outcome; the files stay as they are unless it is Replaced.
LogOutcome ReplaceLogByCopy(LogReplacement* replacement);
// Why the log could not be opened (NoFolder, FolderNameTooLong, FolderNameUnusable, LogHeld), or
// Replaced when it was opened or there was no ALL.TXT in an existing folder.
LogOutcome LogOpenOutcome(const LogReplacement& replacement);
// Whether there was no log to read: neither ALL.TXT nor its folder exists.
bool LogWasMissing(const LogReplacement& replacement);
