// The copy loop's progress in the console title, e.g.
//   calltrim: 37% of ALL.TXT read, 1,204 lines kept
// so that a long read shows that the program is working. The loop reports each line it reads with
// one inline count down (and each kept line with a second count); the clock is read only every
// LinesPerCheck lines and at each stretch of lines passed over unread (about once a fill of the
// reader's buffer), and the title is set when TitleInterval has passed since the last change and
// the text differs from the one shown. The title is set as the reading begins and once more with
// the last figures as it ends. Without a size for the log (a missing log, one that is not a disk
// file) nothing is shown.
#pragma once

#include "base/operator_figures.h"
#include "files/text/text_files.h"
#include "platform/win32.h"

#include <cstdint>

constexpr uint32_t LinesPerCheck = 1024;
constexpr DWORD TitleInterval = TitleIntervalMilliseconds;
constexpr size_t ProgressTitleCapacity = 80;

// The run reads one log at a time: one process-wide record, so that the loop's count down needs
// no register of its own.
struct ReadProgress {
    FileNumber File = 0;
    bool Active = false; // the log's size is known: progress is shown
    uint64_t Size = 0;
    uint64_t LinesKept = 0;
    uint32_t LinesUntilCheck = LinesPerCheck;
    DWORD LastChange = 0;                    // GetTickCount when the title was set last
    WCHAR Title[ProgressTitleCapacity] = {}; // the title set last
};

extern ReadProgress LogProgress;

// The title for these figures: the share of the log read, in whole percent rounded down, and
// the lines kept, grouped by thousands.
void FormatProgressTitle(uint64_t bytesRead, uint64_t size, uint64_t linesKept,
                         WCHAR (&title)[ProgressTitleCapacity]);

// Starts the progress of reading the open input file `log`, and shows where it stands.
void BeginReadProgress(FileNumber log);
// Shows the figures as they are at `now` (a GetTickCount value), when TitleInterval has passed
// since the last change and they differ from the ones shown.
void CheckReadProgress(DWORD now);
// At the end of the reading: the last figures, whatever the time.
void EndReadProgress();

// One line of the log was read: a count down, and every LinesPerCheck lines a look at the clock.
inline void CountLineRead() {
    if (--LogProgress.LinesUntilCheck == 0) CheckReadProgress(GetTickCount());
}
// Lines of the log were passed over, about a fill of the reader's buffer: a look at the clock.
inline void CountLinesPassedOver() {
    CheckReadProgress(GetTickCount());
}
// The line read last was kept.
inline void CountLineKept() {
    LogProgress.LinesKept++;
}
