// The figures that the operator sees or reads about, each named once: the code that keeps a
// figure, the words that tell it and the tests that check it are all made from these names, so
// that a figure changed here changes everywhere at once (the README and the manual page say them
// in words: change those with them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- The screen ----

// The narrowest console that operators have: Windows' own default of 80 columns.
constexpr int NarrowestConsoleColumns = 80;
// The row of asterisks between the reason that kept the log and the rest of the ending. Narrower
// than the narrowest console: a row as wide as the console would wrap and leave a blank row.
constexpr int AsteriskRowWidth = 66;
static_assert(AsteriskRowWidth < NarrowestConsoleColumns, "the asterisk row fits one row");

// The progress in the window's title changes at most once in this time (four times a second).
constexpr uint32_t TitleIntervalMilliseconds = 250;

// ---- The exit codes ----

// A run that returned, also when a file could not be read or written, and the answer to --help
// or --version.
constexpr unsigned RunEndedExitCode = 0;
// The program cannot run: no console to take keys from, a Windows outside the NT family, a
// fatal error, or an answer that could not be written.
constexpr unsigned CannotRunExitCode = 255;
// An instance's name (--rig-name) that is no plain folder name: refused before anything is done.
constexpr unsigned RefusedOptionExitCode = 2;

// ---- The log ----

constexpr size_t OneMiB = size_t{1} << 20;
// The longest line the reader holds, in bytes: a longer one ends the reading there, so that a
// damaged log (a long run of zero bytes) or a device that never ends a line cannot take the
// memory of the machine.
constexpr size_t LineLengthLimit = OneMiB;
static_assert(LineLengthLimit % OneMiB == 0, "the limit is told in whole MiB");
// The limit as the operator reads it: "1 MiB".
inline std::string LineLengthLimitText() {
    return std::to_string(LineLengthLimit / OneMiB) + " MiB";
}

// A log last written within this many seconds of the run's start is read once more before it is
// replaced: the widest time step of a file system (FAT's), within which a rewrite may leave its
// size and last-write time as they were.
constexpr uint32_t SameTimeStepSeconds = 2;

// A log or copy that another program holds at the moment of the replace (a virus scanner, a
// backup tool) is waited for about this long: "about two seconds".
constexpr uint32_t HeldFileWaitMilliseconds = 2000;

// UTF-16 units of a name given to CreateFileW, folder included.
constexpr size_t FileNameCapacity = 255;
// The longest folder name (its last separator included) that leaves room for the file names
// ALL.TXT and ALL.TMP: 248 characters.
constexpr size_t LogFileNameLength = 7; // "ALL.TXT", "ALL.TMP"
constexpr size_t LogFolderNameCapacity = FileNameCapacity - LogFileNameLength;
