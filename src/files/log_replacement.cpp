// The log's replacement: the opens, the checks at the end of the reading and before each try of
// the rename, the rename and its retries, each check naming the reason it keeps the log by.
#include "files/log_replacement.h"

#include "base/error_numbers.h"
#include "base/text_conversion.h"
#include "files/call_file_api.h"
#include "files/copy_proof.h"
#include "files/counted_name.h"
#include "files/file_names.h"
#include "files/file_stamps.h"
#include "files/log_digest.h"
#include "files/log_owner.h"
#include "files/open_file_table.h"

namespace {

// A file held for a moment by another program (a virus scanner, a backup or indexing tool that
// has just opened the new copy) is waited out: the replace is tried again after pauses that
// grow from the first to the longest, for about this long in all.
constexpr DWORD FirstReplacePause = 10;
constexpr DWORD LongestReplacePause = 500;
constexpr DWORD ReplaceWaitMilliseconds = 2000;

// The run's state between the steps of TrimLog.
struct LogReplacement {
    Text Folder; // ends in its separator
    bool LogOpened = false;
    bool CopyOpened = false;
    FileStamp LogAsRead;      // the log as opened and read; Exists false when there was none
    FileStamp CopyAsClosed;   // the copy by its name once closed
    ContentDigest ReadDigest; // of the log's bytes as read, where its stamps cannot vouch
    LogReport Report;
};

Text LogName(const LogReplacement& replacement) {
    return replacement.Folder + "ALL.TXT";
}

Text CopyName(const LogReplacement& replacement) {
    return replacement.Folder + "ALL.TMP";
}

// The folder's own name, without the separator it ends in.
Text FolderName(const LogReplacement& replacement) {
    return replacement.Folder.substr(0, replacement.Folder.size() - 1);
}

// Keeps the log for reason, unless an earlier reason keeps it already.
void Keep(LogReplacement* replacement, KeepReason reason) {
    if (!replacement->Report.KeptBecause) replacement->Report.KeptBecause = reason;
}

// Notes how far the log was read, and why not to its end; that keeps it too.
void NoteReading(LogReplacement* replacement, LogReading reading, KeepReason reason) {
    replacement->Report.Reading = reading;
    replacement->Report.ReadingProblem = reason;
    Keep(replacement, reason);
}

// ---- The opens ----

void NoteLogNotOpened(LogReplacement* replacement, const FileError& error) {
    Text name = LogName(*replacement);
    switch (error.Number) {
    case FileNotFoundError: // no log, unless a link stands there that leads nowhere
        if (EntryAt(name) == NamedEntry::LinkToNothing)
            return NoteReading(replacement, LogReading::NotAtAll, KeepReason::LogDanglingLink);
        replacement->Report.Reading = LogReading::NotFound;
        return;
    case PathNotFoundError:
        return NoteReading(replacement, LogReading::NotFound, KeepReason::NoFolder);
    case BadFileNameError: {
        bool tooLong = AnsiToWide(name).size() > FileNameCapacity;
        return NoteReading(replacement, LogReading::NameUnusable,
                           tooLong ? KeepReason::FolderNameTooLong
                                   : KeepReason::FolderNameUnusable);
    }
    default:
        return NoteReading(replacement, LogReading::NotAtAll,
                           WhyLogNotOpened(error, EntryAt(name)));
    }
}

void NoteCopyNotOpened(LogReplacement* replacement, const FileError& error) {
    Text name = CopyName(*replacement);
    FileStamp copy, log;
    if (!StampOfNamedFile(name, &copy)) copy = FileStamp{};
    bool isTheLog = copy.Exists && StampOfOpenFile(LogFileNumber, &log) && SameFile(copy, log);
    Keep(replacement, WhyCopyNotOpened(error, copy, isTheLog));
}

void OpenLogAndCopy(LogReplacement* replacement) {
    FileError logOpen = OpenTextInput(LogFileNumber, LogName(*replacement));
    DigestWhereRecentlyWritten(LogFileNumber);
    FileError copyOpen = OpenTextOutput(CopyFileNumber, CopyName(*replacement));
    replacement->LogOpened = !Failed(logOpen);
    replacement->CopyOpened = !Failed(copyOpen);
    if (!replacement->LogOpened) NoteLogNotOpened(replacement, logOpen);
    if (!replacement->CopyOpened) NoteCopyNotOpened(replacement, copyOpen);
}

// ---- The end of the reading ----

// Notes how the reading of an opened log ended, and takes the log's stamp for the checks.
void CheckReading(LogReplacement* replacement) {
    const OpenFileRecord* log = FindOpenFile(LogFileNumber);
    if (log == nullptr || log->Kind != DiskFile)
        return NoteReading(replacement, LogReading::NotAtAll, KeepReason::LogNotPlainFile);
    LogReading stopped =
        InputBytesTaken(LogFileNumber) == 0 ? LogReading::NotAtAll : LogReading::InPart;
    if (log->Failure.Number == LineTooLongError)
        return NoteReading(replacement, LogReading::InPart, KeepReason::LogLineTooLong);
    if (Failed(log->Failure)) return NoteReading(replacement, stopped, KeepReason::LogReadFailed);
    // Bytes after a 0x1A are never read; replacing the log by the copy would drop them.
    if (StoppedAtEndMarker(LogFileNumber))
        return NoteReading(replacement, stopped, KeepReason::LogEndMarker);
    if (!StampOfWholeReadFile(LogFileNumber, &replacement->LogAsRead))
        return NoteReading(replacement, LogReading::InPart, KeepReason::LogChangedWhileRead);
    if (!HandedOutWhole(LogFileNumber))
        return NoteReading(replacement, LogReading::InPart, KeepReason::LogNotReadWhole);
    replacement->ReadDigest = ReadDigestOf(LogFileNumber);
}

// Whether the name still holds the plain file that was written (its identity and size as the
// open handle gave them), which is not the log.
bool StillTheCopyWritten(LogReplacement* replacement, const FileStamp& handle) {
    FileStamp& copy = replacement->CopyAsClosed;
    return StampOfNamedFile(CopyName(*replacement), &copy) && IsPlainFile(copy) &&
           SameIdentity(copy, handle) && copy.Size == handle.Size &&
           !SameFile(copy, replacement->LogAsRead);
}

// Closes the copy, flushed to the disk first when it is to replace the log, and notes whether
// it is complete: every write, the flush and the close went through, and its name still holds
// it.
void CloseCopy(LogReplacement* replacement, bool replacing) {
    if (replacing) FlushFile(CopyFileNumber);
    const OpenFileRecord* file = FindOpenFile(CopyFileNumber);
    FileError failure = file != nullptr ? file->Failure : NumberOnly(BadFileNumberError);
    FileStamp handle;
    bool stamped = StampOfOpenFile(CopyFileNumber, &handle);
    FileError closed = CloseFile(CopyFileNumber);
    if (!Failed(failure)) failure = closed;
    if (Failed(failure)) return Keep(replacement, WhyCopyNotWritten(failure));
    if (stamped && StillTheCopyWritten(replacement, handle)) {
        replacement->Report.Copy = CopyState::Written;
    } else if (stamped && EntryAt(FolderName(*replacement)) == NamedEntry::Nothing) {
        replacement->Report.Copy = CopyState::GoneWithFolder;
        Keep(replacement, KeepReason::FolderGone);
    } else {
        Keep(replacement, KeepReason::CopyNotOwnFile);
    }
}

void CloseLogAndCopy(LogReplacement* replacement, bool replacing, uint64_t linesKept) {
    if (replacement->LogOpened) CheckReading(replacement);
    bool anyRead = replacement->LogOpened && InputBytesTaken(LogFileNumber) > 0;
    if (anyRead && linesKept == 0) Keep(replacement, KeepReason::NoLineKept);
    CloseFile(LogFileNumber);
    if (replacement->CopyOpened) CloseCopy(replacement, replacing);
}

// ---- The move ----

// Why the log may not be replaced now: the log must be as it was opened and read (or still
// none), not read-only, hidden or a system file; the copy as this run closed it.
std::optional<KeepReason> WhyNotNow(const LogReplacement& replacement) {
    FileStamp log, copy;
    if (!StampOfNamedFile(LogName(replacement), &log)) return KeepReason::LogChangedAfterRead;
    if (!SameStamp(log, replacement.LogAsRead)) // written, replaced or created since
        return (log.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                   ? KeepReason::LogIsLink
                   : KeepReason::LogChangedAfterRead;
    ContentAgain content = ReadAgain(LogName(replacement), replacement.ReadDigest);
    if (content == ContentAgain::InUse) return KeepReason::FileHeld;
    if (content == ContentAgain::Changed) // rewritten within the time step of its stamp
        return KeepReason::LogChangedWhileRead;
    if (log.Exists && HasProtectedAttributes(log)) return KeepReason::LogProtected;
    if (log.Exists && (log.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return KeepReason::LogIsFolder;
    if (!StampOfNamedFile(CopyName(replacement), &copy)) return KeepReason::CopyChanged;
    if (copy.Exists && !IsPlainFile(copy)) return KeepReason::CopyNotOwnFile;
    if (!SameStamp(copy, replacement.CopyAsClosed)) return KeepReason::CopyChanged;
    if (HasProtectedAttributes(copy)) return KeepReason::CopyNotPlain; // it would pass them on
    return std::nullopt;
}

// Whether another program has the file open where this run may not share it: an exclusive open,
// asked for reading alone, meets a sharing violation.
bool HeldByAnother(const Text& name) {
    CountedName counted;
    if (!SetCountedName(AnsiToWide(name), &counted)) return false;
    FileError error;
    HANDLE handle = CallCreateFile(counted.Units, GENERIC_READ, 0, OPEN_EXISTING, &error);
    ErrorNumberValue ignored = 0;
    if (!Failed(error)) CallFileApi(&ignored, [&] { return CloseHandle(handle); });
    return IsSharingConflict(error);
}

// One try of the replace: nothing when it went through, else the reason; *retry when it failed
// because another program holds a file, and may go through a moment later.
std::optional<KeepReason> TryToReplace(const LogReplacement& replacement, bool* retry) {
    std::optional<KeepReason> now = WhyNotNow(replacement);
    *retry = now == KeepReason::FileHeld;
    if (now) return now;
    RenameMode mode =
        replacement.LogAsRead.Exists ? RenameMode::ReplaceExisting : RenameMode::KeepExisting;
    FileError error = RenameFileDurably(CopyName(replacement), LogName(replacement), mode);
    if (!Failed(error)) return std::nullopt;
    // Windows answers a rename onto a file that another program has open with access denied as
    // often as with a sharing violation: the probe tells the two apart.
    bool held = !IsSharingConflict(error) && error.Code == ERROR_ACCESS_DENIED &&
                (HeldByAnother(LogName(replacement)) || HeldByAnother(CopyName(replacement)));
    *retry = IsSharingConflict(error) || held;
    return WhyNotRenamed(error, held);
}

// Keeps the log for the reason the move gave, naming the owner or group where that is the reason,
// so that the operator knows as whom to run calltrim.
void KeepWith(LogReplacement* replacement, KeepReason reason) {
    Keep(replacement, reason);
    if (reason == KeepReason::LogOwnedByAnother || reason == KeepReason::LogGroupNotOwn) {
        OwnershipRefusal which = reason == KeepReason::LogOwnedByAnother ? OwnershipRefusal::Owner
                                                                         : OwnershipRefusal::Group;
        replacement->Report.Account = OwningAccount(LogName(*replacement), which);
    }
}

void ReplaceLogByCopy(LogReplacement* replacement) {
    DWORD pause = FirstReplacePause;
    DWORD waited = 0;
    for (;;) {
        bool retry = false;
        std::optional<KeepReason> kept = TryToReplace(*replacement, &retry);
        if (!kept) {
            replacement->Report.Replaced = true;
            return;
        }
        if (!retry || waited >= ReplaceWaitMilliseconds) return KeepWith(replacement, *kept);
        Sleep(pause);
        waited += pause;
        pause = pause * 2 < LongestReplacePause ? pause * 2 : LongestReplacePause;
    }
}

} // namespace

LogReport TrimLog(const Text& folder, bool replacing, const CopyLoop& loop) {
    LogReplacement replacement;
    replacement.Folder = folder;
    OpenLogAndCopy(&replacement);
    uint64_t linesKept = loop.Copy(loop.Run);
    CloseLogAndCopy(&replacement, replacing, linesKept);
    if (replacing && !replacement.Report.KeptBecause) ReplaceLogByCopy(&replacement);
    return replacement.Report;
}
