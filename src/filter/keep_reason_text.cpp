// One text per reason that keeps the log. A reason that another program may cause (WSJT-X
// writing the log) says how to avoid it; one that the user's rights cause says "permission",
// and never blames another program.
#include "filter/keep_reason_text.h"

#include "base/operator_figures.h"

namespace {

const char* ReasonText(KeepReason reason) {
    switch (reason) {
    case KeepReason::NoFolder:
        return "its folder does not exist";
    case KeepReason::FolderNameTooLong:
        return "the folder's name is too long";
    case KeepReason::FolderNameUnusable:
        return "the folder's name has letters that this system cannot spell";
    case KeepReason::FolderNameHasPattern:
        return "the folder's name has a ? or a *, which no file name may hold";
    case KeepReason::NoLog:
        return "there is no log in that folder";
    case KeepReason::LogHeld:
        return "another program holds it (close WSJT-X first)";
    case KeepReason::LogNoPermission:
        return "you have no permission to read it";
    case KeepReason::LogIsFolder:
        return "it is a folder, not a file";
    case KeepReason::LogDanglingLink:
        return "it is a link to a file that does not exist";
    case KeepReason::LogLinkToItself:
        return "it is a link that leads back to itself";
    case KeepReason::LogNotOpened:
        return "the system would not open it";
    case KeepReason::LogNotPlainFile:
        return "it is not a plain file";
    case KeepReason::LogReadFailed:
        return "a read of it failed";
    case KeepReason::LogLineTooLong:
        return "a line in it is longer than"; // and the limit, below
    case KeepReason::LogEndMarker:
        return "an end-of-file mark (Ctrl+Z) stopped the reading before its end";
    case KeepReason::LogChangedWhileRead:
        return "it changed while it was read (close WSJT-X first)";
    case KeepReason::NoLineKept:
        return "no line was kept";
    case KeepReason::CopyHeld:
        return "another program holds ALL.TMP (close it first)";
    case KeepReason::CopyNoPermission:
        return "you have no permission to write ALL.TMP in its folder";
    case KeepReason::CopyReadOnly:
        return "ALL.TMP is read-only";
    case KeepReason::CopyHiddenOrSystem:
        return "ALL.TMP is hidden or a system file";
    case KeepReason::CopyNotOwnFile:
        return "ALL.TMP is not a file of its own (a folder, a link, a device or a second name of "
               "a file)";
    case KeepReason::CopyIsMountPoint:
        return "another file system is mounted on ALL.TMP";
    case KeepReason::DiskFull:
        return "the disk is full: ALL.TMP could not be written in full";
    case KeepReason::DiskWriteProtected:
        return "the disk is write-protected (a read-only file system)";
    case KeepReason::CopyNotWritten:
        return "ALL.TMP could not be written in full";
    case KeepReason::FolderGone:
        return "its folder was moved or deleted during the run";
    case KeepReason::LogChangedAfterRead:
        return "it changed after it was read (close WSJT-X first)";
    case KeepReason::LogIsLink:
        return "it is a link to a log kept elsewhere";
    case KeepReason::CopyChanged:
        return "another run wrote ALL.TMP anew (run one at a time)";
    case KeepReason::LogProtected:
        return "it is read-only, hidden or a system file";
    case KeepReason::CopyNotPlain:
        return "ALL.TMP is read-only, hidden or a system file";
    case KeepReason::FileHeld:
        return "another program kept it or ALL.TMP open (close WSJT-X first)";
    case KeepReason::ReplaceNoPermission:
        return "you have no permission to replace it";
    case KeepReason::LogNotReadWhole:
        return "it was not read in one piece from its start to its end";
    case KeepReason::LogOwnedByAnother:
        return "it belongs to another user: run calltrim as its owner";
    case KeepReason::LogGroupNotOwn:
        return "its group is not one of yours: run calltrim as a member of its group";
    case KeepReason::LogIsMountPoint:
        return "another file system is mounted on it, which ALL.TMP cannot replace";
    case KeepReason::DiskFullAtMove:
        return "the disk is full: ALL.TMP could not take its name";
    case KeepReason::RenameFailed:
        return "ALL.TMP could not take its name and the log's access rights";
    case KeepReason::MoveNotProven:
        return "the file now named ALL.TXT is not the copy: another program put it there (run "
               "one calltrim at a time)";
    case KeepReason::LateLinesLost:
        return "the lines written to the old log during the replace could not be added to it";
    }
    return "";
}

} // namespace

Text KeepReasonText(KeepReason reason, const Text& callSign, const Text& account) {
    if (reason == KeepReason::NoLineKept && !callSign.empty()) return "no line holds " + callSign;
    if (reason == KeepReason::LogLineTooLong)
        return ReasonText(reason) + (" " + LineLengthLimitText());
    if (reason == KeepReason::LogOwnedByAnother && !account.empty())
        return "it belongs to " + account + ": run calltrim as " + account;
    if (reason == KeepReason::LogGroupNotOwn && !account.empty())
        return "its group " + account + " is not one of yours: run calltrim as a member of " +
               account;
    return ReasonText(reason);
}
