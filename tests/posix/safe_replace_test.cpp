// The answer "Y" never loses the log: the copy is flushed to the disk before it takes the log's
// place in one step, the log is replaced only while it is still the one that was read, a holder
// of either file is waited out for a while, and whatever fails leaves both files as they were.
// The system-call table stands in for the other programs and the failing disk.
#include "platform/posix/base/syscalls.h"

#include "unit/whole_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kLateLine = "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";

// What the hooks below do; set by each test before its run.
struct Hooks {
    std::string logPath;           // ALL.TXT as a POSIX path
    std::string sideEffectBytes;   // appended to the log at the copy's flush
    bool sideEffectDone = false;   //
    Clock::time_point busyUntil{}; // renames over the log fail with EBUSY until then
    bool busyForGood = false;      // ... or always
    int renameAttempts = 0;        //
    int copyFlushes = 0;           //
    int failFlushWith = 0;         // the flush of the copy fails with this errno
};
Hooks hooks;

// The copy is flushed once the log is closed and before the replace: the moment at which
// WSJT-X may write a line into the log.
int FsyncWithSideEffects(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        hooks.copyFlushes++;
        if (!hooks.sideEffectDone && !hooks.sideEffectBytes.empty()) {
            hooks.sideEffectDone = true;
            std::ofstream(hooks.logPath, std::ios::binary | std::ios::app) << hooks.sideEffectBytes;
        }
        if (hooks.failFlushWith != 0) {
            errno = hooks.failFlushWith;
            return -1;
        }
    }
    return fsync(fd);
}

// A virus scanner or backup tool that has the copy open for a moment: the rename is refused.
int RenameWhileBusy(const char* from, const char* to) {
    hooks.renameAttempts++;
    if (hooks.busyForGood || Clock::now() < hooks.busyUntil) {
        errno = EBUSY;
        return -1;
    }
    return rename(from, to);
}

class SafeReplace : public WholeRun {
  protected:
    Text logFolder, log, copy;

    void SetUp() override {
        WholeRun::SetUp();
        hooks = Hooks{};
        posix::sys.fsync = FsyncWithSideEffects;
        posix::sys.rename = RenameWhileBusy;
    }
    void TearDown() override {
        posix::ResetSystemCalls();
        WholeRun::TearDown();
    }

    void Prepare(const std::string& leaf, const std::optional<std::string>& logBytes) {
        logFolder = PrepareRun(leaf);
        log = logFolder + "ALL.TXT";
        copy = logFolder + "ALL.TMP";
        hooks.logPath = PathOf(log).string();
        if (logBytes) WriteFileBytes(log, *logBytes);
    }

    bool Replaced() { return !ShowsWhereTheCopyIs(copy); }
};

TEST_F(SafeReplace, TheCopyIsFlushedToTheDiskBeforeItTakesTheLogsPlace) {
    Prepare("flushed", Log);
    Type("K1ABC\rY");
    FilterRun();
    EXPECT_TRUE(Replaced());
    EXPECT_EQ(FileBytes(log), Selected);
    EXPECT_EQ(hooks.copyFlushes, 1);
    EXPECT_EQ(hooks.renameAttempts, 1);
}

TEST_F(SafeReplace, OnlyTheAnswerYFlushesTheCopy) {
    Prepare("not-flushed", Log);
    Type("K1ABC\rNx");
    FilterRun();
    EXPECT_EQ(FileBytes(log), Log);
    EXPECT_EQ(FileBytes(copy), Selected);
    EXPECT_EQ(hooks.copyFlushes, 0);
}

TEST_F(SafeReplace, AFailedFlushKeepsBothFiles) {
    Prepare("flush-fails", Log);
    hooks.failFlushWith = EIO;
    Type("K1ABC\rYx");
    FilterRun();
    EXPECT_FALSE(Replaced());
    EXPECT_EQ(FileBytes(log), Log);
    EXPECT_EQ(hooks.renameAttempts, 0);
}

// WSJT-X opens the log, appends a line and closes it again: a line it writes after the log
// was read must not be lost, and a log that it starts where there was none must not be
// replaced by an empty copy.
TEST_F(SafeReplace, ALogWrittenAfterItWasReadIsKept) {
    const struct {
        const char* situation;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"a line appended to the log", Log, Log + kLateLine},
        {"a log appears where there was none", std::nullopt, kLateLine},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Prepare("written" + std::to_string(serial++), c.before);
        hooks.sideEffectBytes = kLateLine;
        hooks.sideEffectDone = false;
        Type("K1ABC\rYx");
        FilterRun();
        EXPECT_FALSE(Replaced());
        EXPECT_EQ(FileBytes(log), c.after);
        EXPECT_TRUE(Exists(copy));
        EXPECT_EQ(hooks.renameAttempts, 0);
    }
}

TEST_F(SafeReplace, ACopyHeldForAMomentIsWaitedOut) {
    Prepare("held-a-moment", Log);
    hooks.busyUntil = Clock::now() + std::chrono::milliseconds(1500);
    Type("K1ABC\rYx");
    FilterRun();
    EXPECT_TRUE(Replaced());
    EXPECT_EQ(FileBytes(log), Selected);
    EXPECT_FALSE(Exists(copy));
    EXPECT_GT(hooks.renameAttempts, 2);
    EXPECT_EQ(KeyPressesLeft(), 1);
}

TEST_F(SafeReplace, ACopyHeldForGoodKeepsBothFilesAfterAFewTries) {
    Prepare("held-for-good", Log);
    hooks.busyForGood = true;
    Type("K1ABC\rYx");
    FilterRun();
    EXPECT_FALSE(Replaced());
    EXPECT_EQ(FileBytes(log), Log);
    EXPECT_EQ(FileBytes(copy), Selected);
    EXPECT_GT(hooks.renameAttempts, 2);
    EXPECT_LT(hooks.renameAttempts, 20);
}

TEST_F(SafeReplace, TheReplacedLogKeepsThePermissionBitsOfTheOldOne) {
    mode_t saved = umask(022);
    for (mode_t bits : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(bits);
        Prepare("mode-" + std::to_string(bits), Log);
        ASSERT_EQ(chmod(PathOf(log).c_str(), bits), 0);
        Type("K1ABC\rY");
        FilterRun();
        ASSERT_EQ(FileBytes(log), Selected);
        struct stat st {};
        ASSERT_EQ(stat(PathOf(log).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, bits);
    }
    umask(saved);
}

// A FIFO in the log's place would block an ordinary open until a writer comes; a device such
// as /dev/zero never ends. Neither is read, and neither is ever replaced.
TEST_F(SafeReplace, AFifoOrADeviceInTheLogsPlaceIsNeitherWaitedForNorReplaced) {
    const struct {
        const char* situation;
        bool fifo;
    } cases[] = {{"a FIFO without a writer", true}, {"a link to /dev/zero", false}};
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Prepare("special" + std::to_string(serial++), std::nullopt);
        std::string path = PathOf(log).string();
        if (c.fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        }
        Type("K1ABC\rYx");
        FilterRun();
        EXPECT_FALSE(Replaced());
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        EXPECT_EQ(FileBytes(copy), "");
    }
}

} // namespace
