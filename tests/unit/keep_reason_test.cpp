// Each reason that keeps the log is chosen by its own cause: the system's code beside the error
// number (several codes share one number) and what stands at the file's name. The rows name
// every reason these choices can give, and the words the operator reads for each.
#include "base/error_numbers.h"
#include "base/operator_figures.h"
#include "files/log/keep_reason.h"
#include "filter/keep_reason_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The arguments come in the reverse of FileError's order: the system's code first, since it is
// what tells most rows apart, and the error number last so that it can be left out. A row that
// names no number therefore carries PermissionDeniedError: a sharing violation, a lock violation,
// a denied access and a write-protected disk differ here by their code alone.
FileError Code(DWORD code, ErrorNumberValue number = PermissionDeniedError) {
    return FileError{number, code};
}

// The stamp of a file that stands at the copy's name. The argument replaces the archive attribute
// and is not added to it, so PlainCopy(FILE_ATTRIBUTE_HIDDEN) is hidden and nothing else, and a
// row's reason can come from that one attribute. Rows that pass {} use a FileStamp left at its
// defaults instead.
FileStamp PlainCopy(uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE) {
    FileStamp stamp;
    stamp.Exists = true;
    stamp.OnDisk = true;
    stamp.Attributes = attributes;
    return stamp;
}

// The code alone does not settle the reason: ERROR_ACCESS_DENIED gives LogNoPermission for a file,
// but LogIsFolder for a folder or a link to one. The last two rows share both DiskMediaError and
// NamedEntry::File, so only the system's code, which NumberOnly is not given, can part a failed
// open from a failed first read.
TEST(KeepReasons, TheLogsOpenIsToldApartByItsCauseAndWhatStandsAtItsName) {
    const struct {
        const char* Situation;
        FileError Error;
        NamedEntry Entry;
        KeepReason Reason;
    } cases[] = {
        {"a sharing violation", Code(ERROR_SHARING_VIOLATION), NamedEntry::File,
         KeepReason::LogHeld},
        {"a lock violation", Code(ERROR_LOCK_VIOLATION), NamedEntry::File, KeepReason::LogHeld},
        {"access denied", Code(ERROR_ACCESS_DENIED), NamedEntry::File, KeepReason::LogNoPermission},
        {"a folder", Code(ERROR_ACCESS_DENIED), NamedEntry::Folder, KeepReason::LogIsFolder},
        {"a link to a folder", Code(ERROR_ACCESS_DENIED), NamedEntry::LinkToFolder,
         KeepReason::LogIsFolder},
        {"a link that leads nowhere", Code(ERROR_FILE_NOT_FOUND, FileNotFoundError),
         NamedEntry::LinkToNothing, KeepReason::LogDanglingLink},
        {"a link to itself", Code(ERROR_CANT_RESOLVE_FILENAME, PathFileAccessError),
         NamedEntry::LinkToItself, KeepReason::LogLinkToItself},
        {"a device that fails", Code(ERROR_GEN_FAILURE, DiskMediaError), NamedEntry::File,
         KeepReason::LogNotOpened},
        {"opened, but its first read failed", NumberOnly(DiskMediaError), NamedEntry::File,
         KeepReason::LogReadFailed},
    };
    for (const auto& c : cases) {
        // The trace lasts for one pass of the loop, and EXPECT_EQ does not end the test, so
        // several wrong rows are reported in one run, each under its own situation.
        SCOPED_TRACE(c.Situation);
        EXPECT_EQ(WhyLogNotOpened(c.Error, c.Entry), c.Reason);
    }
}

// Seven rows have the same ERROR_ACCESS_DENIED and still expect four different reasons, so the
// stamp and the flag must decide between them. Permission in the folder is blamed only in the row
// whose stamp is empty. The rows with another code follow that code, down to CopyNotWritten for
// one that has no reason of its own.
TEST(KeepReasons, TheCopysOpenIsToldApartByItsCauseAndWhatItsNameHolds) {
    const struct {
        const char* Situation;
        FileError Error;
        FileStamp Copy;
        // Counts in one row: access is denied to a copy whose attributes show nothing unusual, and
        // this flag is the only sign that the name leads to the log itself.
        bool IsTheLog;
        KeepReason Reason;
    } cases[] = {
        {"another program holds it", Code(ERROR_SHARING_VIOLATION), PlainCopy(), false,
         KeepReason::CopyHeld},
        {"no permission in the folder",
         Code(ERROR_ACCESS_DENIED),
         {},
         false,
         KeepReason::CopyNoPermission},
        {"read-only", Code(ERROR_ACCESS_DENIED), PlainCopy(FILE_ATTRIBUTE_READONLY), false,
         KeepReason::CopyReadOnly},
        {"hidden", Code(ERROR_ACCESS_DENIED), PlainCopy(FILE_ATTRIBUTE_HIDDEN), false,
         KeepReason::CopyHiddenOrSystem},
        {"a system file", Code(ERROR_ACCESS_DENIED), PlainCopy(FILE_ATTRIBUTE_SYSTEM), false,
         KeepReason::CopyHiddenOrSystem},
        {"a folder", Code(ERROR_ACCESS_DENIED), PlainCopy(FILE_ATTRIBUTE_DIRECTORY), false,
         KeepReason::CopyNotOwnFile},
        {"a link", Code(ERROR_ACCESS_DENIED), PlainCopy(FILE_ATTRIBUTE_REPARSE_POINT), false,
         KeepReason::CopyNotOwnFile},
        {"the log under another name", Code(ERROR_ACCESS_DENIED), PlainCopy(), true,
         KeepReason::CopyNotOwnFile},
        {"a read-only file system",
         Code(ERROR_WRITE_PROTECT),
         {},
         false,
         KeepReason::DiskWriteProtected},
        {"a full disk", Code(ERROR_DISK_FULL, DiskFullError), {}, false, KeepReason::DiskFull},
        {"the folder gone since the log was opened",
         Code(ERROR_PATH_NOT_FOUND, PathNotFoundError),
         {},
         false,
         KeepReason::FolderGone},
        {"anything else",
         Code(ERROR_GEN_FAILURE, DiskMediaError),
         {},
         false,
         KeepReason::CopyNotWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Situation);
        EXPECT_EQ(WhyCopyNotOpened(c.Error, c.Copy, c.IsTheLog), c.Reason);
    }
}

// The reason and the wait are separate answers. Access denied to a file that another program has
// open gives FileHeld, just as a sharing violation does, yet it is not waited for; code that
// decided on the wait by looking for FileHeld would get that row wrong.
TEST(KeepReasons, ARenameIsToldApartByItsCauseAndOnlyASharingConflictIsWorthWaitingFor) {
    const struct {
        const char* Situation;
        FileError Error;
        // Turns the same ERROR_ACCESS_DENIED from ReplaceNoPermission into FileHeld.
        bool HeldByAnother;
        KeepReason Reason;
        bool WaitedFor;
    } cases[] = {
        {"a sharing violation", Code(ERROR_SHARING_VIOLATION), false, KeepReason::FileHeld, true},
        {"a lock violation", Code(ERROR_LOCK_VIOLATION), false, KeepReason::FileHeld, true},
        {"access denied, the file open in another program", Code(ERROR_ACCESS_DENIED), true,
         KeepReason::FileHeld, false},
        {"access denied", Code(ERROR_ACCESS_DENIED), false, KeepReason::ReplaceNoPermission, false},
        {"a read-only file system", Code(ERROR_WRITE_PROTECT), false,
         KeepReason::DiskWriteProtected, false},
        {"the folder is gone", Code(ERROR_PATH_NOT_FOUND, PathNotFoundError), false,
         KeepReason::FolderGone, false},
        {"a mount point (another drive)", Code(ERROR_NOT_SAME_DEVICE, RenameAcrossDrivesError),
         false, KeepReason::LogIsMountPoint, false},
        {"the copy cannot be given the log's owner", Code(ERROR_INVALID_OWNER, PathFileAccessError),
         false, KeepReason::LogOwnedByAnother, false},
        {"nor its group", Code(ERROR_INVALID_PRIMARY_GROUP, PathFileAccessError), false,
         KeepReason::LogGroupNotOwn, false},
        {"anything else", Code(ERROR_GEN_FAILURE, DiskMediaError), false, KeepReason::RenameFailed,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Situation);
        EXPECT_EQ(WhyNotRenamed(c.Error, c.HeldByAnother), c.Reason);
        // Takes the error alone, without HeldByAnother, so it can say yes only for the two codes
        // that themselves report a conflict.
        EXPECT_EQ(IsSharingConflict(c.Error), c.WaitedFor);
    }
}

// Here there is no stamp or flag to consult: the error decides by itself. Two system codes for a
// full disk meet in one reason, and a general device failure falls through to CopyNotWritten.
TEST(KeepReasons, AWriteOfTheCopyIsToldApartByItsCause) {
    EXPECT_EQ(WhyCopyNotWritten(Code(ERROR_DISK_FULL, DiskFullError)), KeepReason::DiskFull);
    EXPECT_EQ(WhyCopyNotWritten(Code(ERROR_HANDLE_DISK_FULL, DiskFullError)), KeepReason::DiskFull);
    EXPECT_EQ(WhyCopyNotWritten(Code(ERROR_WRITE_PROTECT)), KeepReason::DiskWriteProtected);
    EXPECT_EQ(WhyCopyNotWritten(Code(ERROR_GEN_FAILURE, DiskMediaError)),
              KeepReason::CopyNotWritten);
}

// Every reason has words of its own; those that another program causes say so and how to avoid
// it, and those that the user's rights cause say "permission" and never blame another program.
TEST(KeepReasons, EachReasonHasWordsOfItsOwnThatNameItsCause) {
    const struct {
        KeepReason Reason;
        // A fragment, not the whole text, so the wording around it may change without touching
        // this table.
        const char* Holds;
        // Words that would blame the wrong cause; nullptr where no such check is made.
        const char* NeverHolds;
    } cases[] = {
        {KeepReason::NoFolder, "folder does not exist", nullptr},
        {KeepReason::FolderNameTooLong, "too long", nullptr},
        {KeepReason::FolderNameUnusable, "cannot spell", nullptr},
        {KeepReason::FolderNameHasPattern, "a ? or a *", "cannot spell"},
        {KeepReason::NoLog, "no log in that folder", nullptr},
        {KeepReason::LogHeld, "another program", "permission"},
        {KeepReason::LogNoPermission, "permission", "another program"},
        {KeepReason::LogIsFolder, "a folder", "another program"},
        {KeepReason::LogDanglingLink, "a link to a file that does not exist", "another program"},
        {KeepReason::LogLinkToItself, "back to itself", "another program"},
        {KeepReason::LogNotOpened, "would not open", nullptr},
        {KeepReason::LogNotPlainFile, "not a plain file", nullptr},
        {KeepReason::LogReadFailed, "read of it failed", nullptr},
        {KeepReason::LogLineTooLong, "longer than", nullptr},
        {KeepReason::LogEndMarker, "Ctrl+Z", nullptr},
        {KeepReason::LogChangedWhileRead, "while it was read", nullptr},
        {KeepReason::NoLineKept, "no line", nullptr},
        {KeepReason::CopyHeld, "another program", "permission"},
        {KeepReason::CopyNoPermission, "permission", "another program"},
        {KeepReason::CopyReadOnly, "read-only", "another program"},
        {KeepReason::CopyHiddenOrSystem, "hidden", "another program"},
        {KeepReason::CopyNotOwnFile, "not a file of its own", nullptr},
        {KeepReason::CopyIsMountPoint, "mounted on ALL.TMP", "another program"},
        {KeepReason::CopyNotRemoved, "could not be removed", nullptr},
        {KeepReason::DiskFull, "disk is full", nullptr},
        {KeepReason::DiskWriteProtected, "write-protected", nullptr},
        {KeepReason::CopyNotWritten, "could not be written", nullptr},
        {KeepReason::FolderGone, "moved or deleted", nullptr},
        {KeepReason::LogChangedAfterRead, "after it was read", nullptr},
        {KeepReason::LogIsLink, "link", nullptr},
        {KeepReason::CopyChanged, "another run", nullptr},
        {KeepReason::LogProtected, "read-only, hidden or a system file", nullptr},
        {KeepReason::CopyNotPlain, "ALL.TMP is read-only, hidden or a system file", nullptr},
        {KeepReason::FileHeld, "another program", "permission"},
        {KeepReason::ReplaceNoPermission, "permission", "another program"},
        {KeepReason::RenameFailed, "could not take its name and", nullptr},
        {KeepReason::DiskFullAtMove, "disk is full: ALL.TMP could not take its name", nullptr},
        {KeepReason::MoveNotProven, "is not the copy", nullptr},
        {KeepReason::LateLinesLost, "during the replace", nullptr},
        {KeepReason::LogIsMountPoint, "mounted on it", "another program"},
        {KeepReason::LogNotReadWhole, "not read in one piece", nullptr},
        {KeepReason::LogOwnedByAnother, "belongs to another user", "another program"},
        {KeepReason::LogGroupNotOwn, "group is not one of yours", "another program"},
    };
    // Serves two checks: an insert that fails shows a repeated text, and the final size shows how
    // many distinct texts the rows gave.
    std::set<std::string> texts;
    for (const auto& c : cases) {
        // Neither a call sign nor an owner's name is given, so the fragments above must fit the
        // wording used without them: "belongs to another user", where a known owner would give
        // "belongs to op".
        std::string text = KeepReasonText(c.Reason, "");
        // The trace shows the words themselves, as the rows have no situation to print.
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(c.Holds), std::string::npos);
        // The guard is needed because find must not be given a null pointer.
        if (c.NeverHolds != nullptr) {
            EXPECT_EQ(text.find(c.NeverHolds), std::string::npos);
        }
        // A fragment can fit more than one text: "read-only, hidden or a system file" is looked
        // for in LogProtected's words and also lies within the fragment for CopyNotPlain. This
        // check is what keeps such neighbours apart.
        EXPECT_TRUE(texts.insert(text).second) << "two reasons share their words";
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address. It picks out LogHeld, CopyHeld and FileHeld, and would take in any
        // later row with the same fragment.
        if (std::string(c.Holds) == "another program") {
            EXPECT_NE(text.find("close "), std::string::npos);
        }
    }
    EXPECT_EQ(KeepReasonText(KeepReason::NoLineKept, "K1ABX"), "no line holds K1ABX");
    // The limit is taken from LineLengthLimitText, so a changed limit needs no change here.
    EXPECT_EQ(KeepReasonText(KeepReason::LogLineTooLong, ""),
              "a line in it is longer than " + LineLengthLimitText());
    // A known name appears twice, as the owner and as the user to run the program as.
    EXPECT_EQ(KeepReasonText(KeepReason::LogOwnedByAnother, "", "op"),
              "it belongs to op: run calltrim as op");
    EXPECT_EQ(KeepReasonText(KeepReason::LogGroupNotOwn, "", "ham"),
              "its group ham is not one of yours: run calltrim as a member of ham");
    // Since equal texts count once, a shared wording makes this fail as well, with a message about
    // a missing row; look first at whether the insert above failed. A reason added to the count
    // needs a row in the table before this passes again.
    EXPECT_EQ(texts.size(), KeepReasonCount) << "a reason without a row here";
}

} // namespace
