// The Filter run: the prompts, the copy loop and the replace-or-keep decision.
//
// The log is only replaced when that cannot lose it: it was read to its physical end, not just
// to a 0x1A byte (or did not exist), without changing from its opening to the end of the
// reading, the copy was opened, written, flushed to the disk and closed without a failure, and
// right before each try of the replace the log is still as it was opened and the copy is still
// the plain file that this run closed (not another run's, not the log under another name). A
// log that has lines of which not one was kept is not replaced either: the call sign was most
// likely mistyped, and the answer was given before the operator could see that nothing matched.
// The copy then takes the log's name in one step, so that there is never a moment without a
// log. Otherwise, and whenever the copy could not take the log's name, the run ends as for the
// answer "N": it says where the copy is and waits for a key, so the operator always learns
// where the lines are.
#include "filter/filter_run.h"

#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "files/file_names.h"
#include "files/file_stamps.h"
#include "files/text_files.h"
#include "filter/line_selection.h"
#include "filter/read_progress.h"
#include "filter/text_operations.h"
#include "frame/error_numbers.h"
#include "frame/error_state.h"

Text LogFolder;

namespace {

constexpr FileNumber LogFileNumber = 1;
constexpr FileNumber CopyFileNumber = 2;
// A log with any of these is kept: read-only, hidden, system, or a folder.
constexpr uint32_t KeptLogAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
// A file held for a moment by another program (a virus scanner, a backup or indexing tool that
// has just opened the new copy) is waited out: the replace is tried again after pauses that
// grow from the first to the longest, for about this long in all.
constexpr DWORD FirstReplacePause = 10;
constexpr DWORD LongestReplacePause = 500;
constexpr DWORD ReplaceWaitMilliseconds = 2000;

struct CopyOutcome {
    bool Complete = false;   // the copy holds every selected line of the whole log
    bool NoLineKept = false; // the log had lines, and not one of them was kept
    FileStamp LogAsRead;     // the log as opened and read; Exists false when there was none
    FileStamp CopyAsClosed;  // the copy by its name once closed (when it is to replace the log)
};

struct LinesCopied {
    bool AnyRead = false;
    bool AnyKept = false;
};

// Whether the stretch of work since mark (a FailureCount taken before it) recorded no failure.
bool WentThrough(const ErrorState& errors, uint32_t mark) {
    return errors.FailureCount == mark;
}

// The copy's lines end as the log's first line does: LF alone in a log written with LF alone
// (as WSJT-X writes it on Linux and macOS), CR LF otherwise.
void TakeLogLineEnds() {
    LineEnd logEnds = FirstLineEnd(LogFileNumber);
    SetLineEnd(CopyFileNumber, logEnds == LineEnd::Lf ? LineEnd::Lf : LineEnd::CrLf);
}

LinesCopied CopyLines(const Text& callSign, const Text& cqMarker) {
    LinesCopied copied;
    Text logLine;
    LineSieve sieve = SelectedLinesHold(callSign);
    BeginReadProgress(LogFileNumber);
    while (!AtEndOfFile(LogFileNumber)) {
        if (PassOverLinesWithout(LogFileNumber, sieve)) { // lines the rule could not select
            copied.AnyRead = true;
            CountLinesPassedOver();
            continue;
        }
        ReadTextLine(LogFileNumber, logLine);
        copied.AnyRead = true;
        CountLineRead();
        if (!IsLineSelected(logLine, callSign, cqMarker)) continue;
        if (!copied.AnyKept) TakeLogLineEnds(); // the first line has been read by now
        copied.AnyKept = true;
        CountLineKept();
        WriteTextLine(CopyFileNumber, logLine);
        PrintText(logLine);
        PrintLineEnd();
    }
    EndReadProgress();
    return copied;
}

// Closes the copy. One that is to replace the log is flushed to the disk first, and stamped by
// its name once closed: true when all went through and the name still holds the plain file
// that was written (its identity and size as the open handle gave them), which is not the log.
bool CloseCopy(bool replacing, CopyOutcome* outcome, const ErrorState& errors) {
    uint32_t mark = errors.FailureCount;
    FileStamp written;
    bool stamped = replacing;
    if (replacing) {
        FlushFile(CopyFileNumber);
        stamped = StampOfOpenFile(CopyFileNumber, &written);
    }
    CloseFile(CopyFileNumber);
    if (!WentThrough(errors, mark)) return false;
    if (!replacing) return true;
    FileStamp& copy = outcome->CopyAsClosed;
    return stamped && StampOfNamedFile(LogFolder + "ALL.TMP", &copy) && IsPlainFile(copy) &&
           SameIdentity(copy, written) && copy.Size == written.Size &&
           !SameFile(copy, outcome->LogAsRead);
}

// Copies the selected lines into ALL.TMP and shows them. A copy that is to replace the log is
// flushed to the disk before it is closed.
CopyOutcome CopySelectedLines(const Text& callSign, const Text& cqMarker, bool replacing,
                              const ErrorState& errors) {
    CopyOutcome outcome;
    uint32_t mark = errors.FailureCount;
    OpenTextInput(LogFileNumber, LogFolder + "ALL.TXT");
    bool logOpened = WentThrough(errors, mark);
    bool logMissing = !logOpened && errors.ErrorNumber == FileNotFoundError;

    mark = errors.FailureCount;
    OpenTextOutput(CopyFileNumber, LogFolder + "ALL.TMP");
    bool copyOpened = WentThrough(errors, mark);

    mark = errors.FailureCount; // with a missing log, the first end-of-file test records one
    LinesCopied copied = CopyLines(callSign, cqMarker);
    outcome.NoLineKept = copied.AnyRead && !copied.AnyKept;
    // Bytes after a 0x1A are never read; replacing the log by the copy would drop them.
    bool wholeLogRead = WentThrough(errors, mark) && !StoppedAtEndMarker(LogFileNumber) &&
                        StampOfWholeReadFile(LogFileNumber, &outcome.LogAsRead);

    CloseFile(LogFileNumber);
    bool copyClosed = CloseCopy(replacing, &outcome, errors);
    outcome.Complete = ((logOpened && wholeLogRead) || logMissing) && copyOpened && copyClosed;
    return outcome;
}

// Whether both names still hold what they held: the log as it was opened and read (or still
// none), not read-only, hidden or a system file; the copy as this run closed it.
bool StillAsLeft(const CopyOutcome& copy) {
    FileStamp logNow, copyNow;
    if (!StampOfNamedFile(LogFolder + "ALL.TXT", &logNow)) return false;
    if (!SameStamp(logNow, copy.LogAsRead)) return false; // written or replaced since
    if (logNow.Exists && (logNow.Attributes & KeptLogAttributes) != 0) return false;
    if (!StampOfNamedFile(LogFolder + "ALL.TMP", &copyNow)) return false;
    return IsPlainFile(copyNow) && SameStamp(copyNow, copy.CopyAsClosed); // not another's copy
}

// One try of the replace. True when the copy now bears the log's name; *retry when the try
// failed because a file was in use, and may go through a moment later.
bool TryToReplace(const CopyOutcome& copy, const ErrorState& errors, bool* retry) {
    *retry = false;
    if (!StillAsLeft(copy)) return false;
    uint32_t mark = errors.FailureCount;
    RenameMode mode =
        copy.LogAsRead.Exists ? RenameMode::ReplaceExisting : RenameMode::KeepExisting;
    RenameFileDurably(LogFolder + "ALL.TMP", LogFolder + "ALL.TXT", mode);
    if (WentThrough(errors, mark)) return true;
    *retry = errors.ErrorNumber == PermissionDeniedError; // a file in use
    return false;
}

// Puts the copy in the log's place in one step, as long as the log is still the one that was
// read (or, where there was none, no log has appeared) and the copy the one this run wrote. True
// when the copy bears its name.
bool ReplaceLog(const CopyOutcome& copy, const ErrorState& errors) {
    DWORD pause = FirstReplacePause;
    DWORD waited = 0;
    for (;;) {
        bool retry = false;
        if (TryToReplace(copy, errors, &retry)) return true;
        if (!retry || waited >= ReplaceWaitMilliseconds) return false;
        Sleep(pause);
        waited += pause;
        pause = pause * 2 < LongestReplacePause ? pause * 2 : LongestReplacePause;
    }
}

// Only the keys Y and y themselves answer yes: a character that the code page would turn into
// a Y (a y with a circumflex, a full-width Y) does not.
bool IsYes(const KeyPress& key) {
    return !key.Extended && (key.Character == u'Y' || key.Character == u'y');
}

void ShowWhereTheCopyIs() {
    PrintText(Text(66, '*'));
    PrintLineEnd();
    PrintText("A new copy of the ALL.TXT file can be found here: ");
    PrintText(LogFolder + "ALL.TMP");
    PrintLineEnd();
    PrintText("Press Any Key");
    PrintLineEnd();
    WaitKey();
}

} // namespace

void FilterRun() {
    ErrorState errors;
    AttachErrorState(&errors);

    LogFolder = GetEnvironmentText("LOCALAPPDATA") + "\\WSJT-X\\";
    ClearScreen();
    PrintText("Enter the Call Sign to Look For: ");
    Text callSign = InputField();
    PrintText("Do you want to replace the ALL.TXT file (Y or N)? ");
    PrintLineEnd();
    bool replacing = IsYes(WaitKeyPress());
    callSign = UpperCase(callSign);
    Text cqMarker = "CQ " + callSign;

    CopyOutcome copy = CopySelectedLines(callSign, cqMarker, replacing, errors);
    bool replaced = replacing && copy.Complete && !copy.NoLineKept && ReplaceLog(copy, errors);
    if (!replaced) ShowWhereTheCopyIs();

    AttachErrorState(nullptr);
}
