// The log's replacement: everything that makes the answer Y safe, in one place and in one call,
// as a lock file is in other programs. TrimLog opens the log and makes the copy beside it, hands
// both to the copy loop, closes them and, when asked, puts the copy in the log's place; no caller
// can take these steps out of order. At the end of the reading the log must still be the file
// it was when it was opened, read to its physical end, every byte of it handed to the selection
// rule in order; the copy must be written, flushed to the disk and still the plain file this run
// closed, never the log or any other file under a second name; right before each try of the
// one-step rename both names must still hold what they held (a log written just before it was
// opened is read again for that); the copy must take the log's owner and group, or the log stays;
// a file that another program holds for a moment is waited out. The answer is a report: how far the
// log was read, whether the copy is there, whether the log was replaced and, if not, the first
// reason found.
#pragma once

#include "base/text.h"
#include "files/keep_reason.h"
#include "files/text_files.h"

#include <cstdint>
#include <optional>

constexpr FileNumber LogFileNumber = 1;
constexpr FileNumber CopyFileNumber = 2;

// How far the log was read.
enum class LogReading : uint8_t {
    Whole,        // from its start to its end (an empty log too)
    NotFound,     // there is no ALL.TXT, or no folder
    NameUnusable, // the folder's name cannot name the files: nothing was looked at
    NotAtAll,     // it is there, but nothing of it could be read
    InPart,       // it was read up to a point before its end
};

// What became of the copy.
enum class CopyState : uint8_t {
    Written,        // every kept line is in ALL.TMP, which is closed and still there
    NotWritten,     // ALL.TMP could not be made or written in full, or is not this run's own file
    GoneWithFolder, // written, but its folder was moved or deleted during the run
};

struct LogReport {
    LogReading Reading = LogReading::Whole;
    std::optional<KeepReason> ReadingProblem; // why the reading is not Whole, where one is known
    CopyState Copy = CopyState::NotWritten;
    bool Replaced = false;
    std::optional<KeepReason> KeptBecause; // the first reason found that keeps the log
    Text Account; // the log's owner or group that keeps it, where the reason names one
};

// The copy loop, which the run owns: reads the log (LogFileNumber) to its end and writes the
// lines it keeps to the copy (CopyFileNumber), and answers how many it kept.
struct CopyLoop {
    uint64_t (*Copy)(void* run);
    void* Run;
};

// Trims the log in the folder (which ends in its separator) by the copy loop: opens the log for
// input and creates or empties ALL.TMP beside it, runs the loop, closes both (the copy flushed
// to the disk first when replacing) and, when replacing and nothing keeps the log, puts the copy
// in its place in one step, trying again for about two seconds while another program holds a
// file. Records what fails, as every file operation does; the error state must be attached.
LogReport TrimLog(const Text& folder, bool replacing, const CopyLoop& loop);
