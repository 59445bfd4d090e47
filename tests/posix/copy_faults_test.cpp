// The text-file layer and whole runs when the disk fills up or the log cannot be read to its
// end: the failures are recorded, and the answer "Y" then leaves the log in place.
#include "files/text/text_files.h"
#include "platform/posix/testing/fault_injection.h"
#include "platform/posix/files/files.h"
#include "platform/posix/base/syscalls.h"

#include "support/in_process_run.h"
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace faults = posix::faults;

namespace {

// A full disk refuses to set space aside for the copy as well, so its writes are not held but
// go to the OS one by one, each reporting its own failure.
void NoSpaceCanBeReserved() {
    posix::sys.reserve_space = [](int, off_t, off_t) {
        errno = ENOSPC;
        return -1;
    };
}

} // namespace

using CopyFaults = InProcessRun;

TEST_F(CopyFaults, AFullDiskDuringAWriteRecords61AndTheNextLineIsStillTried) {
    Text copy = Name("ALL.TMP");
    OpenTextOutput(2, copy);
    NoSpaceCanBeReserved();
    faults::Arm({1, ENOSPC, false, faults::Write}); // the text fails, its line end goes through
    WriteTextLine(2, "K1ABC W1XYZ");
    faults::Disarm();
    ASSERT_TRUE(faults::Fired());
    EXPECT_EQ(Errors.ErrorNumber, DiskFullError);
    EXPECT_EQ(Errors.FailureCount, 1u);
    WriteTextLine(2, "W1XYZ K1ABC");
    CloseFile(2);
    EXPECT_EQ(FileBytes(copy), "\r\nW1XYZ K1ABC\r\n");
}

TEST_F(CopyFaults, AFullDiskKeepsTheLogWhenTheAnswerIsY) {
    Text logFolder = PrepareRun("full");
    WriteFileBytes(logFolder + "ALL.TXT", Log);
    Type("K1ABC\rYx");
    NoSpaceCanBeReserved();
    faults::Arm({2, ENOSPC, true, faults::Write}); // the first line's CR LF and all after it

    FilterRun();

    faults::Disarm();
    ASSERT_TRUE(faults::Fired());
    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
    EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), EveningLinesForK1ABC[0]);
    EXPECT_TRUE(EndsKeptBecause(DiskFullReason, false, logFolder + "ALL.TMP")) << ScreenText();
}

// The copy's lines are held and written in one piece when the copy is closed; when that write
// fails, the close reports it and the log stays.
TEST_F(CopyFaults, HeldLinesThatCannotBeWrittenAtTheCloseKeepTheLog) {
    Text logFolder = PrepareRun("late");
    WriteFileBytes(logFolder + "ALL.TXT", Log);
    Type("K1ABC\rYx");
    faults::Arm({1, EIO, true, faults::Write});

    FilterRun();

    faults::Disarm();
    ASSERT_TRUE(faults::Fired());
    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
    EXPECT_TRUE(EndsKeptBecause(CopyNotWrittenReason, false, logFolder + "ALL.TMP"))
        << ScreenText();
}

TEST_F(CopyFaults, ALogThatCannotBeReadToItsEndIsKept) {
    Text logFolder = PrepareRun("unreadable");
    std::string log;
    while (log.size() < 2 * posix::kReadAheadSize)
        log += Log; // more than one read-ahead window of the file
    WriteFileBytes(logFolder + "ALL.TXT", log);
    Type("K1ABC\rYx");
    faults::Arm({2, EIO, true, faults::Pread}); // the first window comes, the second fails

    FilterRun();

    faults::Disarm();
    ASSERT_TRUE(faults::Fired());
    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), log);
    EXPECT_TRUE(Exists(logFolder + "ALL.TMP"));
    EXPECT_TRUE(EndsKeptBecause("a read of it failed", true, logFolder + "ALL.TMP"));
}

namespace {

bool refusesEveryLength = false;

// A file system (FUSE FAT) that refuses to set a file's end at the length it already has; with
// refusesEveryLength, at any length.
int RefusingFtruncate(int fd, off_t length) {
    struct stat st {};
    if (refusesEveryLength || (fstat(fd, &st) == 0 && st.st_size == length)) {
        errno = EPERM;
        return -1;
    }
    return ftruncate(fd, length);
}

} // namespace

// A copy written in full is not called unwritten because the file system refuses to set its end
// where it already is: N shows where it is, Y puts it in the log's place. An older, longer copy
// is removed, never emptied, so that a file system that refuses every length does not matter.
TEST_F(CopyFaults, ACopyWholeWhereTheFileSystemRefusesToSetItsEndIsWritten) {
    const struct {
        const char* situation;
        bool everyLength;
        const char* answer;
        bool written;
    } cases[] = {
        {"its own length refused, answer N", false, "N", true},
        {"its own length refused, answer Y", false, "Y", true},
        {"every length refused, an older copy", true, "Y", true},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Text logFolder = PrepareRun("end" + std::to_string(serial++));
        WriteFileBytes(logFolder + "ALL.TXT", Log);
        WriteFileBytes(logFolder + "ALL.TMP", "an older copy, longer than the new one\r\n" + Log);
        refusesEveryLength = c.everyLength;
        posix::sys.ftruncate = RefusingFtruncate;
        Type(std::string("K1ABC\r") + c.answer + "x");

        FilterRun();

        posix::ResetSystemCalls();
        Text copy = logFolder + "ALL.TMP";
        if (!c.written) {
            EXPECT_TRUE(EndsKeptBecause(CopyNotWrittenReason, false, copy)) << ScreenText();
            EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
        } else if (std::string(c.answer) == "N") {
            EXPECT_TRUE(ShowsWhereTheCopyIs(copy)) << ScreenText();
            EXPECT_EQ(FileBytes(copy), Selected);
        } else {
            EXPECT_FALSE(AsksForAKey()) << ScreenText();
            EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Selected);
        }
    }
}
