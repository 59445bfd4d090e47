// The log's replacement: everything that makes the answer Y safe, in one place, in the shape of a
// lock file. HoldLogAndCopy opens the log and makes the copy anew beside it (an earlier ALL.TMP is
// removed first, never reused) and holds both, so that no other program or run can write either;
// the run reads the log and writes the copy through the record it hands back, which is the only
// way to the two files; then FinishTrim closes both or, when asked, puts the copy in the log's
// place, and answers the report. No caller can take these steps out of order.
//
// At the end of the reading the log must still be the file it was when it was opened, read to its
// physical end, every byte of it handed to the selection rule in order; the copy must be written,
// flushed to the disk and still at its name; right before each try of the one-step move both
// names must still hold the files held (a log written just before it was opened is read again for
// that); the copy must take the log's owner and group, or the log stays; a file that another
// program holds for a moment is waited out. The copy is moved by its handle while the log is still
// held, where the system can, and afterwards the file named ALL.TXT must be the copy; what another
// program appended to the old log in the instant of the move (natively a writer that takes no
// lock) is carried over into the new log, so that no line is lost.
#pragma once

#include "base/text.h"
#include "files/log/keep_reason.h"
#include "files/text/text_files.h"

#include <cstdint>
#include <optional>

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
    // Replaced, but what followed the move did not go through: the file named ALL.TXT is not the
    // copy, or what was appended to the old log meanwhile could not be carried over.
    std::optional<KeepReason> AfterMove;
    Text Account; // the log's owner or group that keeps it, where the reason names one
};

// The log and its copy while the run holds them: made by HoldLogAndCopy, finished by FinishTrim.
// It can be moved but not copied; one dropped unfinished closes both files and keeps the log, as
// a lock file that is never committed is rolled back.
class HeldLog {
  public:
    HeldLog() = default;
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;
    HeldLog(HeldLog&& other) noexcept;
    HeldLog& operator=(HeldLog&& other) noexcept;
    ~HeldLog();

    // The log, open for input (or not open, where it could not be opened).
    FileNumber Log() const { return LogFile; }
    // The copy, open for output (or not open, where it could not be made).
    FileNumber Copy() const { return CopyFile; }

  private:
    friend HeldLog HoldLogAndCopy(const Text& folder);
    friend LogReport FinishTrim(HeldLog&& held, bool replacing, uint64_t linesKept);

    FileNumber LogFile = -1;
    FileNumber CopyFile = -1;
    Text Folder; // ends in its separator
    LogReport Report;
};

// Opens the log in the folder (which ends in its separator) for input and makes ALL.TMP anew
// beside it for output. Records what fails, as every file operation does; the error state must
// be attached.
[[nodiscard]] HeldLog HoldLogAndCopy(const Text& folder);
// Ends the trim: closes both files (the copy flushed to the disk first when replacing) or, when
// replacing and nothing keeps the log, puts the copy in its place in one step, trying again for
// about two seconds while another program holds a file. linesKept: how many lines the run wrote
// to the copy.
LogReport FinishTrim(HeldLog&& held, bool replacing, uint64_t linesKept);
