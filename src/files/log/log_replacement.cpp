// The log's replacement: the opens, the checks at the end of the reading and before each try of
// the move, the move and its retries, what follows the move, each check naming the reason it
// keeps the log by.
#include "files/log/log_replacement.h"

#include "base/error_numbers.h"
#include "base/operator_figures.h"
#include "base/text_conversion.h"
#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "files/system/file_stamps.h"
#include "files/log/folder_text.h"
#include "files/text/held_files.h"
#include "files/text/log_digest.h"
#include "files/log/log_owner.h"
#include "files/log/named_entry.h"

#include <utility>

namespace {

// The numbers under which the two files are open while the run holds them, and the one under
// which the log is opened again for a moment where it must be read again after its close.
constexpr FileNumber HeldLogNumber = 1;
constexpr FileNumber HeldCopyNumber = 2;
constexpr FileNumber LogAgainNumber = 3;

// A file held for a moment by another program (a virus scanner, a backup or indexing tool that
// has just opened the new copy) is waited out: the replace is tried again after pauses that
// grow from the first to the longest, for about HeldFileWaitMilliseconds in all.
constexpr DWORD FirstReplacePause = 10;
constexpr DWORD LongestReplacePause = 500;
// After the move, the old log is read to its end again after each pause, until this many pauses
// in a row bring nothing new: a writer that opened the old log just before the move (WSJT-X
// opens, appends one line and closes, within microseconds) has written by then, even on a
// machine busy enough to hold it back for a while. At most this many rounds, should a writer
// keep on.
constexpr DWORD CarryOverPause = 20;
constexpr int QuietCarryOverPauses = 2;
constexpr int CarryOverRounds = 50;

// The trim between HoldLogAndCopy and the end of FinishTrim.
struct Trim {
    FileNumber Log = -1;
    FileNumber Copy = -1;
    Text Folder; // ends in its separator
    LogReport Report;
    bool LogHeld = false;     // the log is still open: the copy can take its name while it is
    FileStamp LogAsRead;      // the log as opened and read; Exists false when there was none
    FileStamp CopyAsWritten;  // the copy by its handle once written
    ContentDigest ReadDigest; // of the log's bytes as read, where its stamps cannot vouch
};

Text LogName(const Text& folder) {
    return folder + "ALL.TXT";
}

Text CopyName(const Text& folder) {
    return folder + "ALL.TMP";
}

// The folder's own name, without the separator it ends in.
Text FolderName(const Text& folder) {
    return folder.substr(0, folder.size() - 1);
}

// Keeps the log for reason, unless an earlier reason keeps it already.
void Keep(LogReport* report, KeepReason reason) {
    if (!report->KeptBecause) report->KeptBecause = reason;
}

// Notes how far the log was read, and why not to its end; that keeps it too.
void NoteReading(LogReport* report, LogReading reading, KeepReason reason) {
    report->Reading = reading;
    report->ReadingProblem = reason;
    Keep(report, reason);
}

// ---- The opens ----

// Why the folder's name cannot name the files: too long, letters that the system cannot spell
// (each marked "?"), or a "?" or "*" of its own, which no file name may hold.
KeepReason WhyNameUnusable(const Text& name) {
    WideText wide = AnsiToWide(name);
    if (wide.size() > FileNameCapacity) return KeepReason::FolderNameTooLong;
    if (!FolderLettersLost() && HoldsPatternOrZero(wide)) return KeepReason::FolderNameHasPattern;
    return KeepReason::FolderNameUnusable;
}

void NoteLogNotOpened(LogReport* report, const Text& name, const FileError& error) {
    switch (error.Number) {
    case FileNotFoundError: // no log, unless a link stands there that leads nowhere
        if (EntryAt(name) == NamedEntry::LinkToNothing)
            return NoteReading(report, LogReading::NotAtAll, KeepReason::LogDanglingLink);
        report->Reading = LogReading::NotFound;
        return Keep(report, KeepReason::NoLog); // Y makes no log where there was none
    case PathNotFoundError:
        return NoteReading(report, LogReading::NotFound, KeepReason::NoFolder);
    case BadFileNameError:
        return NoteReading(report, LogReading::NameUnusable, WhyNameUnusable(name));
    default:
        return NoteReading(report, LogReading::NotAtAll, WhyLogNotOpened(error, EntryAt(name)));
    }
}

// Why an ALL.TMP that stands in the way may not be removed for the new copy: it is not a plain
// file of its own, or it is the log under another name, or removing it would drop attributes
// that someone gave it. Nothing when it may go.
std::optional<KeepReason> WhyEarlierCopyStays(const FileStamp& copy, FileNumber log) {
    FileStamp logStamp;
    if (!IsPlainFile(copy) || HasOtherNames(copy)) return KeepReason::CopyNotOwnFile;
    if (StampOfOpenFile(log, &logStamp) && SameFile(copy, logStamp))
        return KeepReason::CopyNotOwnFile;
    constexpr uint32_t Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((copy.Attributes & Kept) != 0) return KeepReason::CopyHiddenOrSystem;
    if ((copy.Attributes & FILE_ATTRIBUTE_READONLY) != 0) return KeepReason::CopyReadOnly;
    return std::nullopt;
}

// Removes an earlier ALL.TMP, so that the copy is a file this run makes itself; nothing when the
// name is free now, else why not. *removed: a file was removed.
std::optional<KeepReason> ClearCopyName(const Text& name, FileNumber log, bool* removed) {
    FileStamp earlier;
    if (!StampOfNamedFile(name, &earlier)) return KeepReason::CopyNotWritten;
    if (!earlier.Exists) return std::nullopt;
    if (std::optional<KeepReason> stays = WhyEarlierCopyStays(earlier, log)) return stays;
    FileError removal = DeleteNamedFile(name);
    *removed = !Failed(removal);
    if (*removed || removal.Code == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return WhyCopyNotRemoved(removal);
}

void MakeCopy(Trim* trim) {
    Text name = CopyName(trim->Folder);
    bool removed = false;
    std::optional<KeepReason> stays = ClearCopyName(name, trim->Log, &removed);
    if (stays) return Keep(&trim->Report, *stays);
    FileError made = CreateTextOutput(trim->Copy, name);
    if (!Failed(made)) return;
    // On Windows a file removed while another program still has it open (sharing its deletion)
    // keeps its name until that program lets go: the name is refused meanwhile.
    if (removed && made.Code == ERROR_ACCESS_DENIED)
        return Keep(&trim->Report, KeepReason::CopyHeld);
    FileStamp copy;
    if (!StampOfNamedFile(name, &copy)) copy = FileStamp{};
    Keep(&trim->Report, WhyCopyNotOpened(made, copy, false));
}

// ---- The end of the reading ----

// Notes how the reading of an opened log ended, and takes the log's stamp for the checks.
void CheckReading(Trim* trim) {
    if (!IsDiskFile(trim->Log))
        return NoteReading(&trim->Report, LogReading::NotAtAll, KeepReason::LogNotPlainFile);
    LogReading stopped =
        InputBytesTaken(trim->Log) == 0 ? LogReading::NotAtAll : LogReading::InPart;
    FileError failure = FailureOf(trim->Log);
    if (failure.Number == LineTooLongError)
        return NoteReading(&trim->Report, LogReading::InPart, KeepReason::LogLineTooLong);
    if (Failed(failure)) return NoteReading(&trim->Report, stopped, KeepReason::LogReadFailed);
    // Bytes after a 0x1A are never read; replacing the log by the copy would drop them.
    if (StoppedAtEndMarker(trim->Log))
        return NoteReading(&trim->Report, stopped, KeepReason::LogEndMarker);
    if (!StampOfWholeReadFile(trim->Log, &trim->LogAsRead))
        return NoteReading(&trim->Report, LogReading::InPart, KeepReason::LogChangedWhileRead);
    if (!InputHandedOutWhole(trim->Log))
        return NoteReading(&trim->Report, LogReading::InPart, KeepReason::LogNotReadWhole);
    trim->ReadDigest = ReadDigestOf(trim->Log);
}

// Whether the copy's handle still shows what this run wrote, and its name still holds it.
bool CopyIsIntact(const Trim& trim, const FileStamp& handle) {
    FileStamp named;
    return StampOfNamedFile(CopyName(trim.Folder), &named) && IsPlainFile(named) &&
           SameIdentity(named, handle) && handle.Size == OutputBytesWritten(trim.Copy);
}

// Notes whether the copy is complete: every write (and, when it is to replace the log, the
// seal) went through, and its name still holds it as it was written.
void CheckCopy(Trim* trim, bool replacing) {
    if (replacing) SealOutput(trim->Copy);
    FileError failure = FailureOf(trim->Copy);
    if (Failed(failure)) return Keep(&trim->Report, WhyCopyNotWritten(failure));
    FileStamp& handle = trim->CopyAsWritten;
    if (!StampOfOpenFile(trim->Copy, &handle))
        return Keep(&trim->Report, KeepReason::CopyNotWritten);
    if (CopyIsIntact(*trim, handle)) {
        trim->Report.Copy = CopyState::Written;
    } else if (EntryAt(FolderName(trim->Folder)) == NamedEntry::Nothing) {
        trim->Report.Copy = CopyState::GoneWithFolder;
        Keep(&trim->Report, KeepReason::FolderGone);
    } else {
        Keep(&trim->Report, KeepReason::CopyChanged);
    }
}

// ---- The checks before each try of the move ----

// Whether the log holds the bytes it held when it was read, where its stamps cannot vouch: read
// again through the handle while it is held, else through a handle opened for the moment.
std::optional<KeepReason> WhyContentChanged(const Trim& trim) {
    if (!trim.ReadDigest.Started) return std::nullopt;
    ContentAgain again = ContentAgain::Changed;
    if (trim.LogHeld) {
        again = ReadAgain(trim.Log, trim.ReadDigest);
    } else {
        FileError opened = OpenTextInput(LogAgainNumber, LogName(trim.Folder));
        if (IsSharingConflict(opened)) return KeepReason::FileHeld;
        if (!Failed(opened)) again = ReadAgain(LogAgainNumber, trim.ReadDigest);
        CloseFile(LogAgainNumber);
    }
    if (again == ContentAgain::Changed) return KeepReason::LogChangedWhileRead;
    return std::nullopt;
}

// Why the log may not be replaced now: the log's name must hold the log as it was opened and
// read, not read-only, hidden or a system file; the copy's name the copy as this run wrote it.
std::optional<KeepReason> WhyNotNow(const Trim& trim) {
    FileStamp log, copy;
    if (!StampOfNamedFile(LogName(trim.Folder), &log)) return KeepReason::LogChangedAfterRead;
    if (!SameStamp(log, trim.LogAsRead)) // written, replaced or removed since
        return (log.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                   ? KeepReason::LogIsLink
                   : KeepReason::LogChangedAfterRead;
    if (std::optional<KeepReason> changed = WhyContentChanged(trim)) return changed;
    if (HasProtectedAttributes(log)) return KeepReason::LogProtected;
    if ((log.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return KeepReason::LogIsFolder;
    if (!StampOfNamedFile(CopyName(trim.Folder), &copy)) return KeepReason::CopyChanged;
    if (copy.Exists && !IsPlainFile(copy)) return KeepReason::CopyNotOwnFile;
    if (!SameStamp(copy, trim.CopyAsWritten)) return KeepReason::CopyChanged;
    if (HasProtectedAttributes(copy)) return KeepReason::CopyNotPlain; // it would pass them on
    return std::nullopt;
}

// ---- The move ----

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

// Whether a move while the log is held failed for the way it was asked: a system that does not
// know it (Windows before 10 version 1607, some file systems), or one that will not replace a file
// that is open, even where its handle shares deletion.
bool RefusesTheHeldMove(const FileError& error) {
    switch (error.Code) {
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return true;
    default:
        return false;
    }
}

// The move by the copy's handle: while the log is still held, where the system can (nothing can
// then be written to the log between the checks and the move, and what a writer that takes no
// lock appended is still in hand); else once the log is closed.
FileError MoveCopy(Trim* trim) {
    Text logName = LogName(trim->Folder);
    if (trim->LogHeld) {
        FileError held = MoveOpenOutput(trim->Copy, logName, MoveKind::WhileLogHeld);
        if (!Failed(held) || !RefusesTheHeldMove(held)) return held;
        CloseFile(trim->Log);
        trim->LogHeld = false;
    }
    return MoveOpenOutput(trim->Copy, logName, MoveKind::AfterLogClosed);
}

// One try of the replace: nothing when it went through, else the reason; *retry when it failed
// because another program holds a file, and may go through a moment later.
std::optional<KeepReason> TryToReplace(Trim* trim, bool* retry) {
    std::optional<KeepReason> now = WhyNotNow(*trim);
    *retry = now == KeepReason::FileHeld;
    if (now) return now;
    FileError error = MoveCopy(trim);
    if (!Failed(error)) return std::nullopt;
    // Windows answers a rename onto a file that another program has open with access denied as
    // often as with a sharing violation: the probe tells the two apart.
    bool held = !IsSharingConflict(error) && error.Code == ERROR_ACCESS_DENIED &&
                HeldByAnother(LogName(trim->Folder));
    *retry = IsSharingConflict(error) || held;
    return WhyNotRenamed(error, held);
}

// Keeps the log for the reason the move gave, naming the owner or group where that is the reason,
// so that the operator knows as whom to run calltrim.
void KeepWith(Trim* trim, KeepReason reason) {
    Keep(&trim->Report, reason);
    if (reason == KeepReason::LogOwnedByAnother || reason == KeepReason::LogGroupNotOwn) {
        OwnershipRefusal which = reason == KeepReason::LogOwnedByAnother ? OwnershipRefusal::Owner
                                                                         : OwnershipRefusal::Group;
        trim->Report.Account = OwningAccount(LogName(trim->Folder), which);
    }
}

bool ReplaceLogByCopy(Trim* trim) {
    DWORD pause = FirstReplacePause;
    DWORD waited = 0;
    for (;;) {
        bool retry = false;
        std::optional<KeepReason> kept = TryToReplace(trim, &retry);
        if (!kept) return true;
        if (!retry || waited >= HeldFileWaitMilliseconds) {
            KeepWith(trim, *kept);
            return false;
        }
        Sleep(pause);
        waited += pause;
        pause = pause * 2 < LongestReplacePause ? pause * 2 : LongestReplacePause;
    }
}

// ---- After the move ----

// Where the carrying over failed: lines are lost only where the old log holds more than was read
// and carried (a size that cannot be had tells nothing).
std::optional<KeepReason> LateLinesLeftBehind(const Trim& trim, uint64_t carried) {
    uint64_t size = 0;
    bool grown = InputFileSize(trim.Log, &size) && size > InputBytesTaken(trim.Log) + carried;
    if (grown) return KeepReason::LateLinesLost;
    return std::nullopt;
}

// Carries what was appended to the old log, still held, over into the new one, until a pause
// brings nothing more; then the new log is flushed to the disk.
std::optional<KeepReason> CarryOverLateLines(const Trim& trim) {
    uint64_t carried = 0;
    int quiet = 0;
    for (int round = 0; round < CarryOverRounds && quiet <= QuietCarryOverPauses; ++round) {
        uint64_t before = carried;
        if (Failed(CarryOverAppended(trim.Log, trim.Copy, &carried)))
            return LateLinesLeftBehind(trim, carried);
        quiet = carried == before ? quiet + 1 : 0;
        if (quiet <= QuietCarryOverPauses) Sleep(CarryOverPause);
    }
    FlushFile(trim.Copy);
    return std::nullopt;
}

// What follows a move that went through: the file named ALL.TXT must be the copy (as far as the
// file system tells files apart), and what was appended to the old log meanwhile goes into it.
void FinishMove(Trim* trim) {
    trim->Report.Replaced = true;
    // The move by the handle moved the copy itself; only a stamp that shows another file at
    // the name says otherwise (one that cannot be taken, or finds no file, says nothing).
    FileStamp named, copy;
    bool stamped =
        StampOfNamedFile(LogName(trim->Folder), &named) && StampOfOpenFile(trim->Copy, &copy);
    bool bothFiles = stamped && named.Exists && named.OnDisk && copy.OnDisk;
    if (bothFiles && !SameIdentity(named, copy)) {
        trim->Report.AfterMove = KeepReason::MoveNotProven;
        return;
    }
    if (trim->LogHeld) trim->Report.AfterMove = CarryOverLateLines(*trim);
}

void CloseBoth(const Trim& trim) {
    CloseFile(trim.Log);
    CloseFile(trim.Copy);
}

} // namespace

HeldLog::HeldLog(HeldLog&& other) noexcept
    : LogFile(std::exchange(other.LogFile, FileNumber{-1})),
      CopyFile(std::exchange(other.CopyFile, FileNumber{-1})), Folder(std::move(other.Folder)),
      Report(std::move(other.Report)) {}

HeldLog& HeldLog::operator=(HeldLog&& other) noexcept {
    if (this == &other) return *this;
    CloseFile(LogFile);
    CloseFile(CopyFile);
    LogFile = std::exchange(other.LogFile, FileNumber{-1});
    CopyFile = std::exchange(other.CopyFile, FileNumber{-1});
    Folder = std::move(other.Folder);
    Report = std::move(other.Report);
    return *this;
}

// Dropped unfinished: both files are closed, and the log stays as it was.
HeldLog::~HeldLog() {
    if (LogFile >= 0) CloseFile(LogFile);
    if (CopyFile >= 0) CloseFile(CopyFile);
}

HeldLog HoldLogAndCopy(const Text& folder) {
    Trim trim;
    trim.Log = HeldLogNumber;
    trim.Copy = HeldCopyNumber;
    trim.Folder = folder;
    Text logName = LogName(folder);
    FileError logOpen = OpenTextInput(trim.Log, logName);
    DigestWhereRecentlyWritten(trim.Log);
    if (Failed(logOpen)) NoteLogNotOpened(&trim.Report, logName, logOpen);
    MakeCopy(&trim);
    HeldLog held;
    held.LogFile = trim.Log;
    held.CopyFile = trim.Copy;
    held.Folder = folder;
    held.Report = trim.Report;
    return held;
}

LogReport FinishTrim(HeldLog&& held, bool replacing, uint64_t linesKept) {
    Trim trim;
    trim.Log = std::exchange(held.LogFile, FileNumber{-1});
    trim.Copy = std::exchange(held.CopyFile, FileNumber{-1});
    trim.Folder = held.Folder;
    trim.Report = held.Report;
    trim.LogHeld = IsOpenFile(trim.Log);
    if (trim.LogHeld) CheckReading(&trim);
    if (trim.LogHeld && InputBytesTaken(trim.Log) > 0 && linesKept == 0)
        Keep(&trim.Report, KeepReason::NoLineKept);
    if (IsOpenFile(trim.Copy)) CheckCopy(&trim, replacing);
    if (replacing && !trim.Report.KeptBecause && ReplaceLogByCopy(&trim)) FinishMove(&trim);
    CloseBoth(trim);
    return trim.Report;
}
