// The Filter run: the prompts, the copy loop and the replace-or-keep decision.
//
// The log is only deleted when that cannot lose it: it was read to its physical end, not just
// to a 0x1A byte (or did not exist), and the copy was opened, written and closed without a
// failure. Otherwise, and whenever the copy could not take the log's name, the run ends as for the
// answer "N": it says where the copy is and waits for a key, so the operator always learns where
// the lines are.
#include "filter/filter_run.h"

#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "files/file_names.h"
#include "files/text_files.h"
#include "filter/line_selection.h"
#include "filter/read_progress.h"
#include "filter/text_operations.h"
#include "frame/error_state.h"

Text LogFolder;

namespace {

constexpr FileNumber LogFileNumber = 1;
constexpr FileNumber CopyFileNumber = 2;
constexpr ErrorNumberValue FileNotFound = 53;
constexpr int RenameAttemptsOnceTheLogIsGone = 4;
constexpr DWORD RenamePauseMilliseconds = 20;

// Whether the stretch of work since mark (a FailureCount taken before it) recorded no failure.
bool WentThrough(const ErrorState& errors, uint32_t mark) {
    return errors.FailureCount == mark;
}

// Copies the selected lines into ALL.TMP and shows them. True when the copy holds every
// selected line of the whole log, and the log therefore may be replaced by it.
bool CopySelectedLines(const Text& callSign, const Text& cqMarker, const ErrorState& errors) {
    uint32_t mark = errors.FailureCount;
    OpenTextInput(LogFileNumber, LogFolder + "ALL.TXT");
    bool logOpened = WentThrough(errors, mark);
    bool logMissing = !logOpened && errors.ErrorNumber == FileNotFound;

    mark = errors.FailureCount;
    OpenTextOutput(CopyFileNumber, LogFolder + "ALL.TMP");
    bool copyOpened = WentThrough(errors, mark);

    mark = errors.FailureCount; // with a missing log, the first end-of-file test records 53
    Text logLine;
    BeginReadProgress(LogFileNumber);
    while (!AtEndOfFile(LogFileNumber)) {
        ReadTextLine(LogFileNumber, logLine);
        CountLineRead();
        if (!IsLineSelected(logLine, callSign, cqMarker)) continue;
        CountLineKept();
        WriteTextLine(CopyFileNumber, logLine);
        PrintText(logLine);
        PrintLineEnd();
    }
    EndReadProgress();
    // Bytes after a 0x1A are never read; replacing the log by the copy would drop them.
    bool loopWentThrough = WentThrough(errors, mark) && !StoppedAtEndMarker(LogFileNumber);

    CloseFile(LogFileNumber);
    mark = errors.FailureCount;
    CloseFile(CopyFileNumber);
    bool copyClosed = WentThrough(errors, mark);
    bool wholeLogRead = (logOpened && loopWentThrough) || logMissing;
    return wholeLogRead && copyOpened && copyClosed;
}

// Deletes the log and gives the copy its name. True when the copy now bears the log's name.
// Once the log is deleted, a passing hindrance (a virus scanner or indexer that has just opened
// the new copy, an interrupted call) must not leave the folder without a log, so the rename is
// tried again a few times, with a short pause, before the run gives up and says where the copy
// is.
bool ReplaceLog(const ErrorState& errors) {
    uint32_t mark = errors.FailureCount;
    RemoveFile(LogFolder + "ALL.TXT"); // a missing log is fine: the copy takes its name
    int attempts = WentThrough(errors, mark) ? RenameAttemptsOnceTheLogIsGone : 1;
    for (int attempt = 1;; attempt++) {
        mark = errors.FailureCount;
        RenameFile(LogFolder + "ALL.TMP", LogFolder + "ALL.TXT");
        if (WentThrough(errors, mark)) return true;
        if (attempt == attempts) return false;
        Sleep(RenamePauseMilliseconds);
    }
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
    Text replaceAnswer = UpperCase(WaitKey());
    callSign = UpperCase(callSign);
    Text cqMarker = "CQ " + callSign;

    bool copyComplete = CopySelectedLines(callSign, cqMarker, errors);
    bool replaced = TextEquals(replaceAnswer, "Y") && copyComplete && ReplaceLog(errors);
    if (!replaced) ShowWhereTheCopyIs();

    AttachErrorState(nullptr);
}
