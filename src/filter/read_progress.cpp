// The copy loop's progress in the console title.
#include "filter/read_progress.h"

#include "console/console_title.h"

ReadProgress LogProgress;

namespace {

// Appends the ASCII text at `at`; returns the position after it.
size_t AppendAscii(WCHAR* title, size_t at, const char* text) {
    while (*text != '\0')
        title[at++] = static_cast<WCHAR>(*text++);
    return at;
}

// Appends the number with a comma between groups of three digits.
size_t AppendGroupedNumber(WCHAR* title, size_t at, uint64_t number) {
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (size_t i = count; i > 0; i--) {
        title[at++] = static_cast<WCHAR>(digits[i - 1]);
        if (i > 1 && (i - 1) % 3 == 0) title[at++] = static_cast<WCHAR>(',');
    }
    return at;
}

// Whole percent of `whole` that `part` is, rounded down; 100 for an empty whole.
uint64_t Percent(uint64_t part, uint64_t whole) {
    if (part >= whole) return 100;
    if (whole <= UINT64_MAX / 100) return part * 100 / whole;
    return part / (whole / 100);
}

bool SameTitle(const WCHAR* a, const WCHAR* b) {
    while (*a != 0 && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

void ShowProgress(ReadProgress& progress, DWORD now) {
    WCHAR title[ProgressTitleCapacity];
    FormatProgressTitle(InputBytesTaken(progress.File), progress.Size, progress.LinesKept, title);
    if (SameTitle(title, progress.Title)) return;
    progress.LastChange = now;
    for (size_t i = 0; i < ProgressTitleCapacity; i++)
        progress.Title[i] = title[i];
    ShowConsoleTitle(progress.Title);
}

} // namespace

void FormatProgressTitle(uint64_t bytesRead, uint64_t size, uint64_t linesKept,
                         WCHAR (&title)[ProgressTitleCapacity]) {
    size_t at = AppendAscii(title, 0, "calltrim: ");
    at = AppendGroupedNumber(title, at, Percent(bytesRead, size));
    at = AppendAscii(title, at, "% of ALL.TXT read, ");
    at = AppendGroupedNumber(title, at, linesKept);
    at = AppendAscii(title, at, linesKept == 1 ? " line kept" : " lines kept");
    title[at] = 0;
}

void BeginReadProgress(FileNumber log) {
    LogProgress = ReadProgress{};
    LogProgress.File = log;
    LogProgress.Active = InputFileSize(log, &LogProgress.Size);
    if (LogProgress.Active) ShowProgress(LogProgress, GetTickCount());
}

void CheckReadProgress(DWORD now) {
    LogProgress.LinesUntilCheck = LinesPerCheck;
    if (LogProgress.Active && now - LogProgress.LastChange >= TitleInterval)
        ShowProgress(LogProgress, now);
}

void EndReadProgress() {
    if (LogProgress.Active) ShowProgress(LogProgress, GetTickCount());
}
