// One text per way in which the answer Y keeps the log. A reason that another program may
// cause (WSJT-X writing the log) says how to avoid it.
#include "filter/kept_reason.h"

namespace {

const char* ReasonText(LogOutcome outcome) {
    switch (outcome) {
    case LogOutcome::Replaced:
        return "";
    case LogOutcome::NoLineKept:
        return "no line was kept";
    case LogOutcome::NoFolder:
        return "its folder does not exist";
    case LogOutcome::FolderNameTooLong:
        return "the folder's name is too long";
    case LogOutcome::FolderNameUnusable:
        return "the folder's name has letters that this system cannot spell";
    case LogOutcome::LogHeld:
        return "another program holds it, or it may not be read (close "
               "WSJT-X first)";
    case LogOutcome::LogNotPlainFile:
        return "it is not a plain file";
    case LogOutcome::LogEndMarker:
        return "an end-of-file mark (Ctrl+Z) stopped the reading before its end";
    case LogOutcome::LogLineTooLong:
        return "a line in it is longer than 1 MiB";
    case LogOutcome::LogReadFailed:
        return "it could not be read to its end";
    case LogOutcome::LogChangedWhileRead:
        return "it changed while it was read (close WSJT-X "
               "first)";
    case LogOutcome::CopyNotWritten:
        return "ALL.TMP could not be written in full (is the disk full, or ALL.TMP read-only, "
               "hidden or in use?)";
    case LogOutcome::CopyNotOwnFile:
        return "ALL.TMP is not a file of its own (a link, a device or a second name of a file)";
    case LogOutcome::LogChangedAfterRead:
        return "it changed after it was read (close WSJT-X first)";
    case LogOutcome::LogIsLink:
        return "it is a link to a log kept elsewhere";
    case LogOutcome::CopyChanged:
        return "another run wrote ALL.TMP anew (run one at a time)";
    case LogOutcome::LogProtected:
        return "it is read-only, hidden or a system file";
    case LogOutcome::FileHeld:
        return "another program kept it or ALL.TMP open (close WSJT-X first)";
    case LogOutcome::CopyNotPlain:
        return "ALL.TMP is read-only, hidden or a system file";
    case LogOutcome::RenameFailed:
        return "ALL.TMP could not take its name and the log's access rights";
    case LogOutcome::LogNotReadWhole:
        return "it was not read in one piece from its start to its end";
    case LogOutcome::LogOwnedByAnother:
        return "it belongs to another user: run calltrim as its owner";
    case LogOutcome::LogGroupNotOwn:
        return "its group is not one of yours: run calltrim as a member of its group";
    }
    return "";
}

} // namespace

// The reason, naming the log's owner or its group where they keep it.
Text KeptReason(LogOutcome outcome, const Text& callSign, const Text& owner) {
    if (outcome == LogOutcome::NoLineKept && !callSign.empty()) return "no line holds " + callSign;
    if (outcome == LogOutcome::LogOwnedByAnother && !owner.empty())
        return "it belongs to " + owner + ": run calltrim as " + owner;
    if (outcome == LogOutcome::LogGroupNotOwn && !owner.empty())
        return "its group " + owner + " is not one of yours: run calltrim as a member of " + owner;
    return ReasonText(outcome);
}
