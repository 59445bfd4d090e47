// The program's error numbers: what a failing operation hands to RecordFailure. Numbers from
// FirstFatalError on end the process at once.
#pragma once

#include "base/error_state.h"

constexpr ErrorNumberValue InvalidArgumentError = 5;
constexpr ErrorNumberValue OutOfMemoryError = 7;
// A line longer than the reader holds (LineLengthLimit, base/operator_figures.h). A number of its
// own, so that running out of memory (7) is never taken for a long line: 14 is free, below the
// fatal numbers, and is the number that the BASIC run-time errors, which these numbers follow (52
// bad file number, 53 file not found, 62 input past end, ...), give a string that cannot be made as
// long as asked.
constexpr ErrorNumberValue LineTooLongError = 14;
constexpr ErrorNumberValue InternalError = 51; // also what a failure without a number records
constexpr ErrorNumberValue BadFileNumberError = 52;
constexpr ErrorNumberValue FileNotFoundError = 53;
constexpr ErrorNumberValue BadFileModeError = 54; // read from an output file, or written to input
constexpr ErrorNumberValue FileAlreadyOpenError = 55;
constexpr ErrorNumberValue FileAlreadyExistsError = 58;
constexpr ErrorNumberValue DiskFullError = 61;
constexpr ErrorNumberValue InputPastEndError = 62;
constexpr ErrorNumberValue BadFileNameError = 64; // empty, a pattern, or too long
constexpr ErrorNumberValue TooManyFilesError = 67;
constexpr ErrorNumberValue DeviceUnavailableError = 68;
constexpr ErrorNumberValue PermissionDeniedError = 70; // no access, read-only, or in use
constexpr ErrorNumberValue DiskNotReadyError = 71;
constexpr ErrorNumberValue DiskMediaError = 72;
constexpr ErrorNumberValue RenameAcrossDrivesError = 74;
constexpr ErrorNumberValue PathFileAccessError = 75; // every failure without a number of its own
constexpr ErrorNumberValue PathNotFoundError = 76;
constexpr ErrorNumberValue FirstFatalError = 241;
