// The Filter run: the prompts, the copy loop, and the ending that tells the operator what became
// of the log.
//
// Whether the answer Y may replace the log is the log replacement's to decide
// (files/log_replacement.h): it keeps the log whenever replacing it could lose a line, and names
// the reason, which the run shows. A log that has lines of which not one was kept is not
// replaced either: the call sign was most likely mistyped, and the answer was given before the
// operator could see that nothing matched. A replace that goes through ends the run at once.
// Otherwise the run says why the log stayed (after Y), which log is missing, where the copy is
// or that none could be written, and waits for a key, so the operator always learns where the
// lines are.
#include "filter/filter_run.h"

#include "base/error_state.h"
#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "files/file_names.h"
#include "files/log_replacement.h"
#include "files/text_files.h"
#include "filter/kept_reason.h"
#include "filter/line_selection.h"
#include "filter/log_folder.h"
#include "filter/read_progress.h"
#include "filter/text_operations.h"

Text LogFolder;

namespace {

struct LinesCopied {
    bool AnyRead = false;
    bool AnyKept = false;
};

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

// Only the keys Y and y themselves answer yes: a character that the code page would turn into
// a Y (a y with a circumflex, a full-width Y) does not.
bool IsYes(const KeyPress& key) {
    return !key.Extended && (key.Character == u'Y' || key.Character == u'y');
}

void PrintRow(const Text& text) {
    PrintText(text);
    PrintLineEnd();
}

// The row that names a log that was not there, or a folder whose name cannot be used.
void ShowLogFolderRow(const LogReplacement& replacement) {
    if (LogWasMissing(replacement))
        return PrintRow("ALL.TXT was not found in " + replacement.Folder);
    LogOutcome opened = LogOpenOutcome(replacement);
    if (opened == LogOutcome::FolderNameTooLong)
        return PrintRow("The folder's name is too long for ALL.TXT: " + replacement.Folder);
    if (opened == LogOutcome::FolderNameUnusable)
        PrintRow("The folder's name has letters that this system cannot spell: " +
                 replacement.Folder);
}

// The ending of a run that keeps the log: why (after Y), which log is missing, where the copy
// is or that none could be written; then a key ends the run.
void ShowEnding(const LogReplacement& replacement, bool replacing, const Text& callSign) {
    if (replacing)
        PrintRow("ALL.TXT was not replaced: " +
                 KeptReason(replacement.Kept, callSign, replacement.LogOwner));
    PrintRow(Text(66, '*'));
    ShowLogFolderRow(replacement);
    if (replacement.CopyComplete) {
        PrintText("A new copy of the ALL.TXT file can be found here: ");
    } else {
        PrintText("No copy of the ALL.TXT file could be written here: ");
    }
    PrintRow(replacement.Folder + "ALL.TMP");
    PrintRow("Press Any Key");
    WaitKey();
}

} // namespace

void FilterRun() {
    ErrorState errors;
    AttachErrorState(&errors);

    LogFolder = LogFolderFor(GetEnvironmentText("LOCALAPPDATA"));
    ClearScreen();
    PrintText("Enter the Call Sign to Look For: ");
    Text callSign = InputField();
    PrintText("Do you want to replace the ALL.TXT file (Y or N)? ");
    PrintLineEnd();
    bool replacing = IsYes(WaitKeyPress());
    callSign = UpperCase(callSign);
    Text cqMarker = "CQ " + callSign;

    LogReplacement replacement;
    OpenLogAndCopy(&replacement, LogFolder);
    LinesCopied copied = CopyLines(callSign, cqMarker);
    CloseLogAndCopy(&replacement, replacing, copied.AnyRead, copied.AnyKept);
    if (!replacing || ReplaceLogByCopy(&replacement) != LogOutcome::Replaced)
        ShowEnding(replacement, replacing, callSign);

    AttachErrorState(nullptr);
}
