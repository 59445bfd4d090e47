// The Filter run: the prompts, the copy loop, and the ending that tells the operator what became
// of the log.
//
// Whether the answer Y may replace the log is the log replacement's to decide
// (files/log_replacement.h): it keeps the log whenever replacing it could lose a line, and names
// the reason, which the run shows. A log that has lines of which not one was kept is not
// replaced either: the call sign was most likely mistyped, and the answer was given before the
// operator could see that nothing matched. A replace that goes through ends the run at once.
// Otherwise the run says why the log stayed (after Y) or that it was not read to its end (after
// N), which log is missing, where the copy is or that none could be written, and waits for a
// key, so the operator always learns where the lines are and whether they are all of them.
#include "filter/filter_run.h"

#include "base/error_state.h"
#include "base/operator_figures.h"
#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "console/typed_line.h"
#include "files/log/file_names.h"
#include "files/log/log_replacement.h"
#include "files/text/text_files.h"
#include "filter/keep_reason_text.h"
#include "filter/line_selection.h"
#include "filter/log_folder.h"
#include "filter/read_progress.h"
#include "filter/sieve_check.h"
#include "filter/text_operations.h"

#include <utility>

Text LogFolder;

namespace {

// The copy's lines end as the log's first line does: LF alone in a log written with LF alone
// (as WSJT-X writes it on Linux and macOS), CR LF otherwise.
void TakeLogLineEnds(const HeldLog& held) {
    LineEnd logEnds = FirstLineEnd(held.Log());
    SetLineEnd(held.Copy(), logEnds == LineEnd::Lf ? LineEnd::Lf : LineEnd::CrLf);
}

// The copy loop: every line of the log that the rule selects goes to the copy and the screen.
// Answers how many were kept.
uint64_t CopyLines(const HeldLog& held, const SelectionRule& rule) {
    FileNumber log = held.Log();
    uint64_t kept = 0;
    Text logLine;
    LineSieve sieve = SelectedLinesHold(rule);
    BeginReadProgress(log);
    while (!AtEndOfFile(log)) {
        std::string_view passedOver = PassOverLinesWithout(log, sieve);
        if (!passedOver.empty()) { // lines the rule could not select
            CheckLinesPassedOver(passedOver, rule);
            CountLinesPassedOver();
            continue;
        }
        ReadTextLine(log, logLine);
        CountLineRead();
        if (!IsLineSelected(logLine, rule)) continue;
        if (kept++ == 0) TakeLogLineEnds(held); // the first line has been read by now
        CountLineKept();
        WriteTextLine(held.Copy(), logLine);
        PrintText(logLine);
        PrintLineEnd();
    }
    EndReadProgress();
    return kept;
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
void ShowLogFolderRow(const LogReport& report, const Text& folder) {
    if (report.Reading == LogReading::NotFound)
        return PrintRow("ALL.TXT was not found in " + folder);
    if (report.Reading != LogReading::NameUnusable) return;
    if (report.ReadingProblem == KeepReason::FolderNameTooLong)
        return PrintRow("The folder's name is too long for ALL.TXT: " + folder);
    if (report.ReadingProblem == KeepReason::FolderNameHasPattern)
        return PrintRow("The folder's name has a ? or a *, which no file name may hold: " + folder);
    PrintRow("The folder's name has letters that this system cannot spell: " + folder);
}

// The one line before the asterisks: why the log stayed after Y; after N, that the log was not
// read to its end, when it was not.
void ShowLeadRow(const LogReport& report, bool replacing, const Text& callSign) {
    if (replacing && report.KeptBecause)
        return PrintRow("ALL.TXT was not replaced: " +
                        KeepReasonText(*report.KeptBecause, callSign, report.Account));
    if (!report.ReadingProblem) return;
    if (report.Reading == LogReading::NotAtAll)
        return PrintRow("ALL.TXT could not be read: " +
                        KeepReasonText(*report.ReadingProblem, callSign));
    if (report.Reading == LogReading::InPart)
        PrintRow("ALL.TXT was read only in part: " +
                 KeepReasonText(*report.ReadingProblem, callSign));
}

// The row that says where the copy is, or that there is none.
void ShowCopyRow(const LogReport& report, const Text& folder) {
    switch (report.Copy) {
    case CopyState::Written:
        PrintText("A new copy of the ALL.TXT file can be found here: ");
        break;
    case CopyState::NotWritten:
        PrintText("No copy of the ALL.TXT file could be written here: ");
        break;
    case CopyState::GoneWithFolder:
        PrintText("The copy went with its folder, which is no longer here: ");
        break;
    }
    PrintRow(folder + "ALL.TMP");
}

// The ending of a run that keeps the log: why, which log is missing, where the copy is or that
// none could be written; then a key ends the run.
void ShowEnding(const LogReport& report, bool replacing, const Text& callSign) {
    ShowLeadRow(report, replacing, callSign);
    PrintRow(Text(AsteriskRowWidth, '*'));
    ShowLogFolderRow(report, LogFolder);
    ShowCopyRow(report, LogFolder);
    PrintRow("Press Any Key");
    WaitKey();
}

// The ending of a replace that went through but whose last step did not: the operator learns
// what is missing from the new log, and a key ends the run.
void ShowAfterMove(KeepReason problem, const Text& callSign) {
    PrintRow("ALL.TXT was replaced, but " + KeepReasonText(problem, callSign));
    PrintRow("Press Any Key");
    WaitKey();
}

} // namespace

void FilterRun() {
    ErrorState errors;
    AttachErrorState(&errors);

    LogFolder = LogFolderFor(GetEnvironmentText("LOCALAPPDATA"), InstanceName);
    ClearScreen();
    PrintText("Enter the Call Sign to Look For: ");
    Text callSign = InputField();
    PrintText("Do you want to replace the ALL.TXT file (Y or N)? ");
    PrintLineEnd();
    bool replacing = IsYes(WaitKeyPress());
    callSign = UpperCase(callSign);
    SelectionRule rule = SelectionRuleFor(callSign);

    HeldLog held = HoldLogAndCopy(LogFolder);
    uint64_t linesKept = CopyLines(held, rule);
    LogReport report = FinishTrim(std::move(held), replacing, linesKept);
    if (!report.Replaced) ShowEnding(report, replacing, callSign);
    if (report.Replaced && report.AfterMove) ShowAfterMove(*report.AfterMove, callSign);

    AttachErrorState(nullptr);
}
