// Why the log stays as it was, one cause each, and how a failure is told apart by its cause:
// the system's own error code beside the error number, and what stands at the file's name.
#pragma once

#include "files/system/file_error.h"
#include "files/system/file_stamps.h"
#include "files/log/named_entry.h"

#include <cstddef>
#include <cstdint>

// Every reason, one row each with its words (what follows "ALL.TXT was not replaced: " and the
// other lead lines), in the order in which a run decides them: the folder as the run starts, the
// log as it is opened and read, the copy as it is made, the end of the reading, the checks right
// before each try of the move, the move, and what follows a move that went through. The first
// reason found keeps the log, so a reason decided earlier wins. Adding a reason is one row here
// (and its sentence in the manual page, which a test holds word for word).
#define CALLTRIM_KEEP_REASONS(X)                                                                   \
    /* The log's folder. */                                                                        \
    X(NoFolder, "its folder does not exist")                                                       \
    X(FolderNameTooLong, "the folder's name is too long")                                          \
    X(FolderNameUnusable, "the folder's name has letters that this system cannot spell")           \
    X(FolderNameHasPattern, "the folder's name has a ? or a *, which no file name may hold")       \
    /* The log, as it is opened (Y makes no log where there is none). */                           \
    X(NoLog, "there is no log in that folder")                                                     \
    X(LogIsFolder, "it is a folder, not a file")                                                   \
    X(LogDanglingLink, "it is a link to a file that does not exist")                               \
    X(LogLinkToItself, "it is a link that leads back to itself")                                   \
    X(LogHeld, "another program holds it (close WSJT-X first)")                                    \
    X(LogNoPermission, "you have no permission to read it")                                        \
    X(LogNotOpened, "the system would not open it")                                                \
    X(LogReadFailed, "a read of it failed")                                                        \
    /* The copy, as it is made anew: an earlier ALL.TMP that may not be removed, or the new one */ \
    /* that cannot be made or written in full. */                                                  \
    X(CopyNotOwnFile,                                                                              \
      "ALL.TMP is not a file of its own (a folder, a link, a device or a second name of a file)")  \
    X(CopyHiddenOrSystem, "ALL.TMP is hidden or a system file")                                    \
    X(CopyReadOnly, "ALL.TMP is read-only")                                                        \
    X(CopyHeld, "another program holds ALL.TMP (close it first)")                                  \
    X(CopyIsMountPoint, "another file system is mounted on ALL.TMP")                               \
    X(CopyNotRemoved, "the ALL.TMP of an earlier run could not be removed")                        \
    X(CopyNoPermission, "you have no permission to write ALL.TMP in its folder")                   \
    X(DiskWriteProtected, "the disk is write-protected (a read-only file system)")                 \
    X(DiskFull, "the disk is full: ALL.TMP could not be written in full")                          \
    X(CopyNotWritten, "ALL.TMP could not be written in full")                                      \
    X(FolderGone, "its folder was moved or deleted during the run")                                \
    X(CopyChanged, "another run wrote ALL.TMP anew (run one at a time)")                           \
    /* The end of the reading. */                                                                  \
    X(LogNotPlainFile, "it is not a plain file")                                                   \
    X(LogLineTooLong, "a line in it is longer than") /* and the limit: KeepReasonText */           \
    X(LogEndMarker, "an end-of-file mark (Ctrl+Z) stopped the reading before its end")             \
    X(LogChangedWhileRead, "it changed while it was read (close WSJT-X first)")                    \
    X(LogNotReadWhole, "it was not read in one piece from its start to its end")                   \
    X(NoLineKept, "no line was kept")                                                              \
    /* Right before each try of the move. */                                                       \
    X(LogChangedAfterRead, "it changed after it was read (close WSJT-X first)")                    \
    X(LogIsLink, "it is a link to a log kept elsewhere")                                           \
    X(LogProtected, "it is read-only, hidden or a system file")                                    \
    X(CopyNotPlain, "ALL.TMP is read-only, hidden or a system file")                               \
    X(FileHeld, "another program kept it or ALL.TMP open (close WSJT-X first)")                    \
    /* The move. */                                                                                \
    X(ReplaceNoPermission, "you have no permission to replace it")                                 \
    X(LogIsMountPoint, "another file system is mounted on it, which ALL.TMP cannot replace")       \
    X(DiskFullAtMove, "the disk is full: ALL.TMP could not take its name")                         \
    X(LogOwnedByAnother, "it belongs to another user: run calltrim as its owner")                  \
    X(LogGroupNotOwn, "its group is not one of yours: run calltrim as a member of its group")      \
    X(RenameFailed, "ALL.TMP could not take its name and the log's access rights")                 \
    /* After a move that went through (LogReport::AfterMove). */                                   \
    X(MoveNotProven, "the file now named ALL.TXT is not the copy: another program put it there "   \
                     "(run one calltrim at a time)")                                               \
    X(LateLinesLost, "the lines written to the old log during the replace could not be added to "  \
                     "it")

enum class KeepReason : uint8_t {
#define CALLTRIM_KEEP_REASON_NAME(name, words) name,
    CALLTRIM_KEEP_REASONS(CALLTRIM_KEEP_REASON_NAME)
#undef CALLTRIM_KEEP_REASON_NAME
};

// How many reasons there are: the tables that give each its words walk them all.
inline constexpr size_t KeepReasonCount = 0
#define CALLTRIM_KEEP_REASON_ONE(name, words) +1
    CALLTRIM_KEEP_REASONS(CALLTRIM_KEEP_REASON_ONE)
#undef CALLTRIM_KEEP_REASON_ONE
    ;

// The words of the reason, as its row gives them; the empty text for a value that is no reason.
const char* KeepReasonWords(KeepReason reason);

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
