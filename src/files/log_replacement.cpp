// The log's replacement: the opens, the checks at the end of the reading and before each try of
// the rename, the rename and its retries, each check naming the reason it keeps the log by.
#include "files/log_replacement.h"

#include "base/error_numbers.h"
#include "base/text_conversion.h"
#include "files/copy_proof.h"
#include "files/file_names.h"
#include "files/file_stamps.h"
#include "files/log_digest.h"
#include "files/log_owner.h"
#include "files/open_file_stamps.h"
#include "files/open_file_table.h"
#include "files/plain_copy.h"

namespace {

// A file held for a moment by another program (a virus scanner, a backup or indexing tool that
// has just opened the new copy) is waited out: the replace is tried again after pauses that
// grow from the first to the longest, for about this long in all.
constexpr DWORD FirstReplacePause = 10;
constexpr DWORD LongestReplacePause = 500;
constexpr DWORD ReplaceWaitMilliseconds = 2000;

uint32_t FailuresSoFar() {
    const ErrorState* errors = AttachedErrorState();
    return errors != nullptr ? errors->FailureCount : 0;
}

ErrorNumberValue LastErrorNumber() {
    const ErrorState* errors = AttachedErrorState();
    return errors != nullptr ? errors->ErrorNumber : InternalError;
}

// Makes call() and gives back the number it recorded, 0 when it recorded none.
template <class Call> ErrorNumberValue FailureOf(Call call) {
    uint32_t mark = FailuresSoFar();
    call();
    return FailuresSoFar() == mark ? 0 : LastErrorNumber();
}

Text LogName(const LogReplacement& replacement) {
    return replacement.Folder + "ALL.TXT";
}

Text CopyName(const LogReplacement& replacement) {
    return replacement.Folder + "ALL.TMP";
}

// Keeps the log for reason, unless an earlier reason keeps it already.
void Keep(LogReplacement* replacement, LogOutcome reason) {
    if (replacement->Kept == LogOutcome::Replaced) replacement->Kept = reason;
}

// Notes how the reading of an opened log ended, and takes the log's stamp for the checks.
void CheckReading(LogReplacement* replacement) {
    const OpenFileRecord* log = FindOpenFile(LogFileNumber);
    if (log == nullptr || log->Kind != DiskFile)
        return Keep(replacement, LogOutcome::LogNotPlainFile);
    ErrorNumberValue readFailure = log->Failure;
    if (readFailure == OutOfMemoryError) return Keep(replacement, LogOutcome::LogLineTooLong);
    if (readFailure != 0) return Keep(replacement, LogOutcome::LogReadFailed);
    // Bytes after a 0x1A are never read; replacing the log by the copy would drop them.
    if (StoppedAtEndMarker(LogFileNumber)) return Keep(replacement, LogOutcome::LogEndMarker);
    // Any other failure since the opens that no write of the copy explains.
    const OpenFileRecord* copy = FindOpenFile(CopyFileNumber);
    bool copyFailed = copy != nullptr && copy->Failure != 0;
    if (FailuresSoFar() != replacement->ReadMark && !copyFailed)
        return Keep(replacement, LogOutcome::LogReadFailed);
    if (!StampOfWholeReadFile(LogFileNumber, &replacement->LogAsRead))
        Keep(replacement, LogOutcome::LogChangedWhileRead);
    if (!HandedOutWhole(LogFileNumber)) Keep(replacement, LogOutcome::LogNotReadWhole);
    replacement->ReadDigest = ReadDigestOf(LogFileNumber);
}

// Why a copy that could not be opened is kept: the name is not a plain file of its own (a link,
// a device, the log under another name), or it could not be written.
LogOutcome WhyCopyNotOpened(const LogReplacement& replacement) {
    FileStamp copy, log;
    bool known = StampOfNamedFile(CopyName(replacement), &copy);
    if (known && copy.Exists && !IsPlainFile(copy)) return LogOutcome::CopyNotOwnFile;
    if (known && copy.Exists && HasOtherNames(copy)) return LogOutcome::CopyNotOwnFile;
    if (known && StampOfOpenFile(LogFileNumber, &log) && SameFile(copy, log))
        return LogOutcome::CopyNotOwnFile;
    return LogOutcome::CopyNotWritten;
}

// Closes the copy, flushed to the disk first when it is to replace the log, and notes whether
// it is complete: every write went through, and the name still holds the plain file that was
// written (its identity and size as the open handle gave them), which is not the log.
void CloseCopy(LogReplacement* replacement, bool replacing) {
    uint32_t mark = FailuresSoFar();
    const OpenFileRecord* file = FindOpenFile(CopyFileNumber);
    bool written = file != nullptr && file->Failure == 0;
    if (replacing) FlushFile(CopyFileNumber);
    FileStamp handle;
    bool stamped = StampOfOpenFile(CopyFileNumber, &handle);
    CloseFile(CopyFileNumber);
    if (!written || FailuresSoFar() != mark) return Keep(replacement, LogOutcome::CopyNotWritten);
    FileStamp& copy = replacement->CopyAsClosed;
    bool own = stamped && StampOfNamedFile(CopyName(*replacement), &copy) && IsPlainFile(copy) &&
               SameIdentity(copy, handle) && copy.Size == handle.Size &&
               !SameFile(copy, replacement->LogAsRead);
    if (!own) return Keep(replacement, LogOutcome::CopyNotOwnFile);
    replacement->CopyComplete = true;
}

// Why the log may not be replaced now, or Replaced when both names still hold what they held:
// the log as it was opened and read (or still none), not read-only, hidden or a system file; the
// copy as this run closed it.
LogOutcome WhyNotNow(const LogReplacement& replacement) {
    FileStamp log, copy;
    if (!StampOfNamedFile(LogName(replacement), &log)) return LogOutcome::LogChangedAfterRead;
    if (!SameStamp(log, replacement.LogAsRead)) // written, replaced or created since
        return (log.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                   ? LogOutcome::LogIsLink
                   : LogOutcome::LogChangedAfterRead;
    ContentAgain content = ReadAgain(LogName(replacement), replacement.ReadDigest);
    if (content != ContentAgain::Same) // rewritten within the time step of its stamp, or held
        return content == ContentAgain::InUse ? LogOutcome::FileHeld
                                              : LogOutcome::LogChangedWhileRead;
    if (log.Exists && HasProtectedAttributes(log)) return LogOutcome::LogProtected;
    if (log.Exists && (log.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return LogOutcome::LogNotPlainFile;
    if (!StampOfNamedFile(CopyName(replacement), &copy)) return LogOutcome::CopyChanged;
    if (copy.Exists && !IsPlainFile(copy)) return LogOutcome::CopyNotOwnFile;
    if (!SameStamp(copy, replacement.CopyAsClosed)) return LogOutcome::CopyChanged;
    if (HasProtectedAttributes(copy)) return LogOutcome::CopyNotPlain; // it would pass them on
    return LogOutcome::Replaced;
}

// The log is kept for its owner or group, which the copy could not be given: named for the
// operator, who can run calltrim as that user.
LogOutcome KeptForItsOwner(LogReplacement* replacement, OwnershipRefusal refusal) {
    replacement->LogOwner = OwningAccount(LogName(*replacement), refusal);
    return refusal == OwnershipRefusal::Owner ? LogOutcome::LogOwnedByAnother
                                              : LogOutcome::LogGroupNotOwn;
}

// One try of the replace; *retry when it failed because a file was in use, and may go through
// a moment later.
LogOutcome TryToReplace(LogReplacement* replacement, bool* retry) {
    LogOutcome now = WhyNotNow(*replacement);
    *retry = now == LogOutcome::FileHeld;
    if (now != LogOutcome::Replaced) return now;
    RenameMode mode =
        replacement->LogAsRead.Exists ? RenameMode::ReplaceExisting : RenameMode::KeepExisting;
    DWORD code = 0;
    ErrorNumberValue error = FailureOf(
        [&] { RenameFileDurably(CopyName(*replacement), LogName(*replacement), mode, &code); });
    if (error == 0) return LogOutcome::Replaced;
    OwnershipRefusal refusal = OwnershipRefusalOf(code);
    if (refusal != OwnershipRefusal::None) return KeptForItsOwner(replacement, refusal);
    *retry = error == PermissionDeniedError; // a file in use
    return *retry ? LogOutcome::FileHeld : LogOutcome::RenameFailed;
}

} // namespace

void OpenLogAndCopy(LogReplacement* replacement, const Text& folder) {
    *replacement = LogReplacement{folder, 0, 0, 0, LogOutcome::Replaced, false, {}, {}, {}, {}};
    replacement->LogOpenError =
        FailureOf([&] { OpenTextInput(LogFileNumber, LogName(*replacement)); });
    DigestWhereRecentlyWritten(LogFileNumber);
    replacement->CopyOpenError =
        FailureOf([&] { OpenTextOutput(CopyFileNumber, CopyName(*replacement)); });
    Keep(replacement, LogOpenOutcome(*replacement));
    if (replacement->CopyOpenError != 0) Keep(replacement, WhyCopyNotOpened(*replacement));
    replacement->ReadMark = FailuresSoFar();
}

void CloseLogAndCopy(LogReplacement* replacement, bool replacing, bool anyRead, bool anyKept) {
    // A log read only in part may hold the lines looked for where it was not read: that reason
    // comes before "no line holds".
    if (replacement->LogOpenError == 0) CheckReading(replacement);
    if (anyRead && !anyKept) Keep(replacement, LogOutcome::NoLineKept);
    CloseFile(LogFileNumber);
    if (replacement->CopyOpenError == 0) CloseCopy(replacement, replacing);
}

LogOutcome ReplaceLogByCopy(LogReplacement* replacement) {
    if (replacement->Kept != LogOutcome::Replaced) return replacement->Kept;
    DWORD pause = FirstReplacePause;
    DWORD waited = 0;
    for (;;) {
        bool retry = false;
        LogOutcome outcome = TryToReplace(replacement, &retry);
        if (!retry || waited >= ReplaceWaitMilliseconds) return replacement->Kept = outcome;
        Sleep(pause);
        waited += pause;
        pause = pause * 2 < LongestReplacePause ? pause * 2 : LongestReplacePause;
    }
}

bool LogWasMissing(const LogReplacement& replacement) {
    return replacement.LogOpenError == FileNotFoundError ||
           replacement.LogOpenError == PathNotFoundError;
}

LogOutcome LogOpenOutcome(const LogReplacement& replacement) {
    switch (replacement.LogOpenError) {
    case 0:
    case FileNotFoundError:
        return LogOutcome::Replaced;
    case PathNotFoundError:
        return LogOutcome::NoFolder;
    case BadFileNameError:
        return AnsiToWide(LogName(replacement)).size() > FileNameCapacity
                   ? LogOutcome::FolderNameTooLong
                   : LogOutcome::FolderNameUnusable;
    default:
        return LogOutcome::LogHeld;
    }
}
