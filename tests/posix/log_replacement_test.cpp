// The answer "Y" never loses the log: the copy is flushed to the disk before it takes the log's
// place in one step, the log is replaced only while it is still the one that was opened and
// read, and only by the plain file that the run wrote itself, a holder of either file is waited
// out for a while, and whatever fails leaves both files as they were. The system-call table
// stands in for the other programs and the failing disk.
#include "files/system/file_stamps.h"
#include "files/text/text_files.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/files/files.h"

#include "support/in_process_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kLateLine = "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";

// What the hooks below do; set by each test before its run.
struct Hooks {
    std::string logPath;                // ALL.TXT as a POSIX path
    std::function<void()> atCopyFlush;  // done once, at the copy's flush
    Clock::time_point busyUntil{};      // renames over the log fail with EBUSY until then
    bool busyForGood = false;           // ... or always
    std::function<void()> otherRun;     // done during the first rename over the log, or
    bool otherRunBetweenTries = false;  // after it failed with EBUSY, as the next try begins
    bool otherRunAtNextLook = false;    //
    int renameAttempts = 0;             //
    int copyFlushes = 0;                //
    int flushesAtFirstRename = -1;      // copyFlushes when the first rename was tried
    int failFlushWith = 0;              // the flush of the copy fails with this errno
    std::function<void()> atSecondRead; // done before the log's second positioned read
    std::atomic<int> reads{0};          //
    off_t faultAt = -1;                 // the first read from this offset fails or finds an end
    int faultErrno = 0;                 // ... with this errno, or 0: it hands over no byte
    std::atomic<bool> faulted{false};   //
};
Hooks hooks;

void AppendLateLine() {
    std::ofstream(hooks.logPath, std::ios::binary | std::ios::app) << kLateLine;
}

// Another file with the log's bytes and last-write time takes the log's name.
void PutTwinInTheLogsPlace() {
    std::string twin = hooks.logPath + ".twin";
    std::filesystem::copy_file(hooks.logPath, twin);
    std::filesystem::last_write_time(twin, std::filesystem::last_write_time(hooks.logPath));
    std::filesystem::rename(twin, hooks.logPath);
}

// The copy is flushed once the log is closed and before the replace: the moment at which
// WSJT-X may write a line into the log.
int FsyncWithSideEffects(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        hooks.copyFlushes++;
        if (hooks.atCopyFlush) std::exchange(hooks.atCopyFlush, nullptr)();
        if (hooks.failFlushWith != 0) {
            errno = hooks.failFlushWith;
            return -1;
        }
    }
    return fsync(fd);
}

// A virus scanner or backup tool that has the copy open for a moment: the rename is refused.
bool TryOfTheMove() {
    hooks.renameAttempts++;
    if (hooks.renameAttempts == 1) hooks.flushesAtFirstRename = hooks.copyFlushes;
    if (hooks.otherRun && hooks.renameAttempts == 1) {
        if (hooks.otherRunBetweenTries) {
            hooks.otherRunAtNextLook = true;
            errno = EBUSY;
            return false;
        }
        hooks.otherRun();
    }
    if (hooks.busyForGood || Clock::now() < hooks.busyUntil) {
        errno = EBUSY;
        return false;
    }
    return true;
}

int RenameWhileBusy(const char* from, const char* to) {
    return TryOfTheMove() ? rename(from, to) : -1;
}

// Each try of the move begins by looking at the log by its name (the entry itself, a link not
// followed).
int LstatWithSideEffects(const char* path, struct stat* st) {
    if (std::exchange(hooks.otherRunAtNextLook, false)) hooks.otherRun();
    return lstat(path, st);
}

// The log is read in windows (the first when it is opened, the next ones ahead of the reading).
// A read across faultAt hands over the bytes before it (a short read, which the next read
// follows); the first read from faultAt fails or finds a false end, once.
ssize_t PreadWithSideEffects(int fd, void* buffer, size_t count, off_t offset) {
    if (++hooks.reads == 2 && hooks.atSecondRead) hooks.atSecondRead();
    off_t at = hooks.faultAt;
    if (at >= 0 && !hooks.faulted && offset < at && at < offset + off_t(count))
        count = size_t(at - offset);
    if (at >= 0 && offset == at && !hooks.faulted.exchange(true)) {
        errno = hooks.faultErrno;
        return hooks.faultErrno != 0 ? -1 : 0;
    }
    return pread(fd, buffer, count, offset);
}

class SafeReplace : public InProcessRun {
  protected:
    Text logFolder, log, copy;

    void SetUp() override {
        InProcessRun::SetUp();
        SetUpHooks();
    }

    void SetUpHooks() {
        hooks.atCopyFlush = nullptr;
        hooks.otherRun = nullptr;
        hooks.otherRunBetweenTries = false;
        hooks.otherRunAtNextLook = false;
        hooks.atSecondRead = nullptr;
        hooks.busyUntil = {};
        hooks.busyForGood = false;
        hooks.renameAttempts = 0;
        hooks.copyFlushes = 0;
        hooks.flushesAtFirstRename = -1;
        hooks.failFlushWith = 0;
        hooks.reads = 0;
        hooks.faultAt = -1;
        hooks.faulted = false;
        posix::sys.fsync = FsyncWithSideEffects;
        posix::sys.rename = RenameWhileBusy;
        posix::sys.pread = PreadWithSideEffects;
        posix::sys.lstat = LstatWithSideEffects;
    }
    void TearDown() override {
        posix::ResetSystemCalls();
        InProcessRun::TearDown();
    }

    void Prepare(const std::string& leaf, const std::optional<std::string>& logBytes) {
        logFolder = PrepareRun(leaf);
        log = logFolder + "ALL.TXT";
        copy = logFolder + "ALL.TMP";
        hooks.logPath = PathOf(log).string();
        if (logBytes) WriteFileBytes(log, *logBytes);
    }

    bool Replaced() { return !AsksForAKey(); }

    // The answer Y for K1ABC, which must replace the log by the copy; *replaced is then the new
    // log's own.
    void ReplaceTheLogAnsweringY(struct stat* replaced) {
        Type("K1ABC\rYx");
        FilterRun();
        ASSERT_TRUE(Replaced());
        EXPECT_EQ(FileBytes(log), Selected);
        ASSERT_EQ(stat(hooks.logPath.c_str(), replaced), 0);
    }
};

TEST_F(SafeReplace, TheCopyIsFlushedToTheDiskBeforeItTakesTheLogsPlace) {
    Prepare("flushed", Log);
    Type("K1ABC\rY");
    FilterRun();
    EXPECT_TRUE(Replaced());
    EXPECT_EQ(FileBytes(log), Selected);
    EXPECT_EQ(hooks.flushesAtFirstRename, 1);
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
    EXPECT_TRUE(EndsKeptBecause(CopyNotWrittenReason, false, copy)) << ScreenText();
    EXPECT_EQ(FileBytes(log), Log);
    EXPECT_EQ(hooks.renameAttempts, 0);
}

// WSJT-X opens the log, appends a line and closes it again: a line it writes after the log
// was read must not be lost, and a log that it starts where there was none must not be
// replaced by an empty copy. Nor is a log replaced that is another file now, even one with the
// same bytes and last-write time.
TEST_F(SafeReplace, ALogWrittenAfterItWasReadIsKept) {
    const struct {
        const char* situation;
        std::optional<std::string> before;
        void (*change)();
        std::string after;
        const char* reason;
    } cases[] = {
        {"a line appended to the log", Log, AppendLateLine, Log + kLateLine,
         "it changed after it was read (close WSJT-X first)"},
        // Y makes no log where there was none, and so replaces none that appears.
        {"a log appears where there was none", std::nullopt, AppendLateLine, kLateLine,
         "there is no log in that folder"},
        {"a twin of the log takes its name", Log, PutTwinInTheLogsPlace, Log,
         "it changed after it was read (close WSJT-X first)"},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Prepare("written" + std::to_string(serial++), c.before);
        hooks.atCopyFlush = c.change;
        Type("K1ABC\rYx");
        FilterRun();
        std::vector<std::string> ending = {std::string("ALL.TXT was not replaced: ") + c.reason,
                                           Asterisks};
        if (!c.before) ending.push_back("ALL.TXT was not found in " + logFolder);
        ending.push_back(CopyWrittenRow + copy);
        ending.push_back("Press Any Key");
        EXPECT_TRUE(EndsWith(ending)) << ScreenText();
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
    EXPECT_TRUE(
        EndsKeptBecause("another program kept it or ALL.TMP open (close WSJT-X first)", true, copy))
        << ScreenText();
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

// A copy that became hidden, system or read-only after this run closed it (another program
// marked it) would pass that on to the log: right before the move it must be plain, else the
// log is kept.
TEST_F(SafeReplace, ACopyThatIsNoLongerPlainAtTheMoveNeverTakesTheLogsPlace) {
    for (DWORD attributes :
         {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, DWORD{FILE_ATTRIBUTE_READONLY}}) {
        SCOPED_TRACE(attributes);
        Prepare("not-plain" + std::to_string(attributes), Log);
        hooks.atCopyFlush = [&] {
            ASSERT_TRUE(SetFileAttributesW(Wide(copy).c_str(), attributes));
        };
        Type("K1ABC\rYx");
        FilterRun();
        EXPECT_FALSE(Replaced());
        EXPECT_EQ(FileBytes(log), Log);
        EXPECT_EQ(GetFileAttributesW(Wide(log).c_str()) &
                      (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
                  0u);
        EXPECT_EQ(hooks.renameAttempts, 0);
        SetUpHooks();
    }
}

constexpr const char* kAclName = "system.posix_acl_access";

// The access ACL in the kernel's own format, as `setfacl -m u:<user>:rw` leaves a 0644 file: the
// owner rw, the user rw, the owning group r, the mask rw (which the group bits show), others r.
std::string AclLettingAUserWrite(uint32_t user) {
    std::string acl;
    auto add = [&](uint32_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            acl += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    add(2, 4); // the format's version
    const uint32_t kAnyone = 0xFFFFFFFF;
    const uint32_t entries[][3] = {{0x01, 6, kAnyone},
                                   {0x02, 6, user},
                                   {0x04, 4, kAnyone},
                                   {0x10, 6, kAnyone},
                                   {0x20, 4, kAnyone}};
    for (const auto& entry : entries) {
        add(entry[0], 2);
        add(entry[1], 2);
        add(entry[2], 4);
    }
    return acl;
}

// The value of an extended attribute of the file, or nullopt (errno set) when it has none.
std::optional<std::string> Attribute(const std::string& path, const char* name) {
    char value[512];
    ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
    if (length < 0) return std::nullopt;
    return std::string(value, static_cast<size_t>(length));
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
    return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Whether the user may append to the file, tried in a child that takes the user's identity.
bool UserMayAppend(const std::string& path, uid_t user) {
    pid_t child = fork();
    if (child == 0) {
        if (setgid(user) != 0 || setuid(user) != 0) _exit(2);
        int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        _exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A log that WSJT-X, running as another user, may write through the ACL: Y leaves the new log
// with the same ACL (so that user can still append, and the owning group gains nothing) and the
// same user.* attributes, and without those an earlier ALL.TMP carried.
TEST_F(SafeReplace, TheReplacedLogKeepsItsAccessAclAndUserAttributes) {
    const uid_t kNobody = 65534;
    Prepare("acl", Log);
    ASSERT_EQ(chmod(hooks.logPath.c_str(), 0644), 0);
    const std::string acl = AclLettingAUserWrite(kNobody);
    if (!SetAttribute(hooks.logPath, kAclName, acl) ||
        !SetAttribute(hooks.logPath, "user.station", "shack 2")) {
        GTEST_SKIP() << "the temporary folder keeps no ACL or user attributes: " << strerror(errno);
    }
    WriteFileBytes(copy, "an older copy\r\n");
    ASSERT_TRUE(SetAttribute(PathOf(copy).string(), "user.origin", "elsewhere"));
    struct stat before {};
    ASSERT_EQ(stat(hooks.logPath.c_str(), &before), 0);

    struct stat after {};
    ASSERT_NO_FATAL_FAILURE(ReplaceTheLogAnsweringY(&after));

    EXPECT_EQ(Attribute(hooks.logPath, kAclName), acl);
    EXPECT_EQ(Attribute(hooks.logPath, "user.station"), "shack 2");
    EXPECT_EQ(Attribute(hooks.logPath, "user.origin"), std::nullopt);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777); // the group bits show the mask
    if (geteuid() == 0) {
        EXPECT_TRUE(UserMayAppend(hooks.logPath, kNobody));
    }
}

// Where the file system keeps no extended attributes (and so no ACL), the permission bits alone
// pass on, and Y replaces the log.
TEST_F(SafeReplace, WithoutExtendedAttributesThePermissionBitsAlonePassOn) {
    Prepare("no-xattrs", Log);
    ASSERT_EQ(chmod(hooks.logPath.c_str(), 0640), 0);
    posix::sys.flistxattr = [](int, char*, size_t) -> ssize_t {
        errno = ENOTSUP;
        return -1;
    };
    posix::sys.fgetxattr = [](int, const char*, void*, size_t) -> ssize_t {
        errno = EOPNOTSUPP;
        return -1;
    };
    posix::sys.fsetxattr = [](int, const char*, const void*, size_t, int) {
        errno = ENOTSUP;
        return -1;
    };
    posix::sys.fremovexattr = [](int, const char*) {
        errno = ENOTSUP;
        return -1;
    };
    struct stat st {};
    ASSERT_NO_FATAL_FAILURE(ReplaceTheLogAnsweringY(&st));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// What the file system keeps but cannot be passed on to the copy keeps the log as it was, its ACL
// and attributes included.
TEST_F(SafeReplace, ALogWhoseAccessCannotBePassedOnIsKept) {
    const struct {
        const char* failure;
        void (*inject)();
    } cases[] = {
        {"the ACL cannot be set",
         [] {
             posix::sys.fsetxattr = [](int fd, const char* name, const void* value, size_t size,
                                       int flags) {
                 if (std::string(name) != kAclName) return fsetxattr(fd, name, value, size, flags);
                 errno = EIO;
                 return -1;
             };
         }},
        {"a user attribute cannot be set",
         [] {
             posix::sys.fsetxattr = [](int, const char*, const void*, size_t, int) {
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"the log's attributes cannot be read",
         [] {
             posix::sys.fgetxattr = [](int, const char*, void*, size_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         }},
        {"the attributes cannot be listed",
         [] {
             posix::sys.flistxattr = [](int, char*, size_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         }},
    };
    const std::string acl = AclLettingAUserWrite(65534);
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        Prepare("access-kept" + std::to_string(serial++), Log);
        if (!SetAttribute(hooks.logPath, kAclName, acl) ||
            !SetAttribute(hooks.logPath, "user.station", "shack 2")) {
            GTEST_SKIP() << "the temporary folder keeps no ACL or user attributes";
        }
        c.inject();
        Type("K1ABC\rYx");
        FilterRun();
        EXPECT_FALSE(Replaced());
        EXPECT_EQ(FileBytes(log), Log);
        EXPECT_EQ(Attribute(hooks.logPath, kAclName), acl);
        EXPECT_EQ(Attribute(hooks.logPath, "user.station"), "shack 2");
        posix::ResetSystemCalls();
        SetUpHooks();
    }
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

// An operator who keeps the log on another disk may put a link in its place. The log it points
// to is read and its lines are copied, but the copy never takes the link's place: the link
// would be gone, WSJT-X would go on writing into the trimmed file on this disk, and the whole
// log it points to would be left behind unnoticed. Both stay as they are; the copy is beside
// them.
TEST_F(SafeReplace, ALogReachedThroughALinkIsCopiedButNeverReplaced) {
    Prepare("log-link", std::nullopt);
    std::string folder = PathOf(logFolder).string();
    std::string elsewhere = folder + "/elsewhere.txt";
    std::ofstream(elsewhere, std::ios::binary) << Log;
    ASSERT_EQ(symlink(elsewhere.c_str(), hooks.logPath.c_str()), 0);

    Type("K1ABC\rYx");
    FilterRun();

    EXPECT_TRUE(EndsKeptBecause("it is a link to a log kept elsewhere", true, copy))
        << ScreenText();
    struct stat entry {};
    ASSERT_EQ(lstat(hooks.logPath.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
    EXPECT_EQ(FileBytes(log), Log);
    EXPECT_EQ(FileBytes(copy), Selected);
    EXPECT_EQ(hooks.renameAttempts, 0);
}

// The log linked as ALL.TMP on a file system that takes no locks (flock fails with ENOLCK).
static int LogUnderASecondNameWithoutLocks(const std::string& folder) {
    EXPECT_EQ(link((folder + "/ALL.TXT").c_str(), (folder + "/ALL.TMP").c_str()), 0);
    posix::sys.flock = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    return -1;
}

const std::string kBackup = "a backup of an older log that must stay as it is\r\n";

// ALL.TMP is a link to a backup of an older log, in another folder.
int LinkToABackup(const std::string& folder) {
    std::ofstream(folder + "/backup") << kBackup;
    EXPECT_EQ(symlink((folder + "/backup").c_str(), (folder + "/ALL.TMP").c_str()), 0);
    return -1;
}

// ALL.TMP is a second name of a backup that must stay as it is (a hard link).
int SecondNameOfABackup(const std::string& folder) {
    std::ofstream(folder + "/backup") << kBackup;
    EXPECT_EQ(link((folder + "/backup").c_str(), (folder + "/ALL.TMP").c_str()), 0);
    return -1;
}

// Whatever stands at ALL.TMP when the run starts, only a plain file that the run wrote itself
// takes the log's place: a FIFO or a device takes the writes and cannot be flushed, a link would
// put itself in the log's place, and the log itself under a second name (where the file system
// takes no locks, so that nothing keeps the second open out) would be emptied by the copy, as
// would any other file that ALL.TMP is a second name of.
TEST_F(SafeReplace, ACopyThatIsNotThisRunsOwnPlainFileNeverTakesTheLogsPlace) {
    struct Case {
        const char* situation;
        const char* answer;
        // Puts the entry at ALL.TMP; the folder holds the log. Returns a descriptor to close.
        int (*setUp)(const std::string& folder);
    };
    const Case cases[] = {
        {"a FIFO with a reader", "Y",
         [](const std::string& folder) {
             std::string fifo = folder + "/ALL.TMP";
             EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             return open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
         }},
        {"a link to a device", "Y",
         [](const std::string& folder) {
             std::string device = folder + "/device";
             EXPECT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "needs root";
             EXPECT_EQ(symlink(device.c_str(), (folder + "/ALL.TMP").c_str()), 0);
             return -1;
         }},
        {"a link to a file elsewhere", "Y", LinkToABackup},
        {"a link to a file elsewhere, answer N", "N", LinkToABackup},
        {"a link to no file yet", "Y",
         [](const std::string& folder) {
             EXPECT_EQ(symlink((folder + "/nothing-yet").c_str(), (folder + "/ALL.TMP").c_str()),
                       0);
             return -1;
         }},
        {"the log under a second name, without locks", "Y", LogUnderASecondNameWithoutLocks},
        {"the log under a second name, without locks, answer N", "N",
         LogUnderASecondNameWithoutLocks},
        {"a second name of another file", "Y", SecondNameOfABackup},
        {"a second name of another file, answer N", "N", SecondNameOfABackup},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Prepare("not-own" + std::to_string(serial++), Log);
        std::string folder = PathOf(logFolder).string();
        int descriptor = c.setUp(folder);
        struct stat entryBefore {};
        ASSERT_EQ(lstat((folder + "/ALL.TMP").c_str(), &entryBefore), 0);
        struct stat pointedBefore {};
        bool pointsToAFile = stat((folder + "/ALL.TMP").c_str(), &pointedBefore) == 0;
        Type(std::string("K1ABC\r") + c.answer + "x");

        FilterRun();

        if (descriptor >= 0) close(descriptor);
        if (std::string(c.answer) == "Y") {
            EXPECT_TRUE(EndsKeptBecause(CopyNotOwnReason, false, copy)) << ScreenText();
        } else {
            EXPECT_TRUE(EndsWith({Asterisks, CopyNotWrittenRow + copy, "Press Any Key"}));
        }
        struct stat logAfter {};
        ASSERT_EQ(lstat(PathOf(log).c_str(), &logAfter), 0);
        EXPECT_TRUE(S_ISREG(logAfter.st_mode));
        EXPECT_EQ(FileBytes(log), Log);
        struct stat entryAfter {};
        ASSERT_EQ(lstat((folder + "/ALL.TMP").c_str(), &entryAfter), 0);
        EXPECT_EQ(entryAfter.st_ino, entryBefore.st_ino); // still there, not moved
        struct stat pointedAfter {};
        EXPECT_EQ(stat((folder + "/ALL.TMP").c_str(), &pointedAfter) == 0, pointsToAFile);
        EXPECT_EQ(pointedAfter.st_mode, pointedBefore.st_mode); // no permission carried through
        EXPECT_EQ(hooks.renameAttempts, 0);
        if (Exists(logFolder + "backup")) {
            EXPECT_EQ(FileBytes(logFolder + "backup"), kBackup);
        }
        EXPECT_FALSE(Exists(logFolder + "nothing-yet")); // not made through the link either
        posix::ResetSystemCalls();
        SetUpHooks();
    }
}

// Two runs in one folder: this run (K1ABC, Y) holds its copy from its creation to the move, so
// that another run (W2XYZ, N) that starts between two tries of the move, or during the move,
// can neither remove ALL.TMP nor write it anew: it ends saying that no copy could be written,
// and this run's copy becomes the log. The other run's lines never do.
TEST_F(SafeReplace, ACopyThatAnotherRunWroteAnewIsNeverMovedOverTheLog) {
    // The lines for W2XYZ: those that name it in capitals.
    const std::string otherCopy =
        WithCrLf({EveningLog[1], EveningLog[2], EveningLog[4], EveningLog[5]});
    for (bool betweenTries : {true, false}) {
        SCOPED_TRACE(betweenTries ? "between two tries of the move" : "during the move");
        Prepare(betweenTries ? "two-runs-between" : "two-runs-during", Log);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) { // the other run, in a process of its own, once this run lets it go
            close(go[1]);
            posix::ResetSystemCalls();
            FlushConsoleInputBuffer(Keys);
            Type("W2XYZ\rNx");
            char byte = 0;
            bool started = read(go[0], &byte, 1) == 1;
            if (started) FilterRun();
            bool noCopy = ScreenText().find("No copy of the ALL.TXT file could be written") !=
                          std::string::npos;
            _exit(started && AsksForAKey() && noCopy ? 0 : 1);
        }
        close(go[0]);
        int otherStatus = -1;
        hooks.otherRun = [&] {
            EXPECT_EQ(write(go[1], "g", 1), 1);
            waitpid(other, &otherStatus, 0);
        };
        hooks.otherRunBetweenTries = betweenTries;
        Type("K1ABC\rYx");

        FilterRun();

        close(go[1]);
        if (hooks.renameAttempts == 0) waitpid(other, &otherStatus, 0);
        EXPECT_EQ(otherStatus, 0); // the other run ran to its end, without a copy
        EXPECT_TRUE(Replaced());
        EXPECT_EQ(FileBytes(log), Selected);
        EXPECT_NE(FileBytes(log), otherCopy);
        EXPECT_FALSE(Exists(copy));
        hooks.renameAttempts = 0;
    }
}

// A log of more than one read-ahead window, and the same log rewritten at the same size with
// another call sign in place of K1ABC.
std::pair<std::string, std::string> LogAndItsRewrite() {
    std::string before, after;
    while (before.size() < 2 * posix::kReadAheadSize) {
        before += Log;
        after += Log;
    }
    for (size_t at = after.find("K1ABC"); at != std::string::npos; at = after.find("K1ABC", at))
        after.replace(at, 5, "K9ZZZ");
    return {before, after};
}

// cp rewrites a file in place: the same size, new bytes. Rewritten between two reads, the log
// would be copied half old, half new; the run sees the log changed since it was opened and keeps
// it.
TEST_F(SafeReplace, ALogRewrittenInPlaceWhileItIsReadIsKept) {
    auto [before, after] = LogAndItsRewrite();
    Prepare("rewritten", before);
    std::filesystem::last_write_time(hooks.logPath, std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::hours(1));
    hooks.atSecondRead = [&] {
        std::ofstream(hooks.logPath, std::ios::binary | std::ios::trunc) << after;
    };
    Type("K1ABC\rYx");

    FilterRun();

    EXPECT_GE(hooks.reads, 2);
    EXPECT_TRUE(EndsKeptBecause("it changed while it was read (close WSJT-X first)", true, copy))
        << ScreenText();
    EXPECT_EQ(FileBytes(log), after);
    EXPECT_EQ(hooks.renameAttempts, 0);
}

// The lines of a copy or a log, each without its CR LF.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// A log of 100-byte lines (one early line holds the call sign) with `straddling` across offset
// `edge`, `before` bytes of it before the edge, and two lines after it.
std::string LogAcross(off_t edge, const std::string& straddling, size_t before,
                      const std::string& next) {
    std::string log;
    const std::string filler = std::string(98, 'x') + "\r\n";
    while (log.size() + 2 * filler.size() < size_t(edge))
        log += log.size() == 1000 ? "231027_101500 K1ABC W9XYZ FN42" + std::string(68, ' ') + "\r\n"
                                  : filler;
    log += std::string(size_t(edge) - before - log.size(), 'x') + straddling + "\r\n";
    return log + next + "\r\n" + filler + "231027_101600 W9XYZ K1ABC RR73\r\n";
}

// One read of the log fails, or finds a false end (no byte where the file has more: a faulty
// network or FUSE file system), at the edge of a read-ahead window and of the reader's fill, or
// inside both. The lines before it are handed out, the line it cuts and every line after it are
// not: the copy holds the first lines of the whole copy, never a piece of a line, and the answer
// Y keeps the log. The first log has the station's own CQ line across the edge (its tail alone
// would be kept), the second a line that the call sign makes a kept one (its head alone would
// not be, nor its tail).
TEST_F(SafeReplace, AReadThatFailsOrEndsEarlyEndsTheReadingAndNeverSplitsALine) {
    const off_t windowEdge = off_t(posix::kReadAheadSize);
    const struct {
        const char* situation;
        off_t at;
        int error;
    } faults[] = {
        {"a read fails at a window's edge", windowEdge, EIO},
        {"a read finds a false end at a window's edge", windowEdge, 0},
        {"a read fails inside a window and a fill", windowEdge + 5000, EIO},
        {"a read finds a false end inside a window and a fill", windowEdge + 5000, 0},
    };
    int serial = 0;
    for (const auto& fault : faults) {
        const std::string logs[] = {
            LogAcross(fault.at, "abc CQ K1ABC FN42", 7, "W1XYZ K1ABC -10"),
            LogAcross(fault.at, "W1XYZ K1ABC -10", 9, "K1ABC W1XYZ R-10"),
        };
        for (const std::string& bytes : logs) {
            for (const char* answer : {"N", "Y"}) {
                SCOPED_TRACE(std::string(fault.situation) + ", log " +
                             std::to_string(&bytes - logs) + ", answer " + answer);
                Prepare("cut" + std::to_string(serial++), bytes);
                std::vector<std::string> whole;
                for (const std::string& line : LinesOf(bytes)) {
                    if (line.find("K1ABC") != std::string::npos &&
                        line.find("CQ K1ABC") == std::string::npos)
                        whole.push_back(line);
                }
                hooks.faultAt = fault.at;
                hooks.faultErrno = fault.error;
                Type(std::string("K1ABC\r") + answer + "x");

                FilterRun();

                EXPECT_TRUE(hooks.faulted);
                EXPECT_EQ(FileBytes(log), bytes);
                std::vector<std::string> copied = LinesOf(FileBytes(copy));
                ASSERT_LT(copied.size(), whole.size());
                EXPECT_GE(copied.size(), 1u); // the early line
                EXPECT_TRUE(std::equal(copied.begin(), copied.end(), whole.begin()))
                    << FileBytes(copy);
                if (std::string(answer) == "Y") {
                    EXPECT_TRUE(EndsKeptBecause("a read of it failed", true, copy)) << ScreenText();
                } else { // N says so too: the copy is not the whole
                    EXPECT_TRUE(EndsWith({"ALL.TXT was read only in part: a read of it failed",
                                          Asterisks, CopyWrittenRow + copy, "Press Any Key"}))
                        << ScreenText();
                }
                EXPECT_EQ(hooks.renameAttempts, 0);
                SetUpHooks();
            }
        }
    }
}

// The log's last-write time, to the nanosecond.
struct timespec WrittenAt(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

// Rewrites the log in place to the same size and gives it back its last-write time, as a file
// system whose time step (whole seconds on exFAT, 2 s on FAT) the rewrite falls within leaves it.
void RewriteInTheSameTimeStep(const std::string& path, const std::string& bytes) {
    struct timespec times[2] = {{0, UTIME_OMIT}, WrittenAt(path)};
    std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << bytes;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A log written a moment before the run and rewritten in place at the same size, with the same
// last-write time, while it is read or after it was read: its size and last-write time cannot
// tell, its change time (which no program can set back) and its bytes can. Y keeps it.
TEST_F(SafeReplace, ALogRewrittenWithinItsTimeStepIsKept) {
    auto [before, after] = LogAndItsRewrite();
    for (bool whileRead : {true, false}) {
        SCOPED_TRACE(whileRead ? "while it is read" : "after it was read");
        Prepare(whileRead ? "same-step-reading" : "same-step-after", before);
        ASSERT_EQ(utimensat(AT_FDCWD, hooks.logPath.c_str(), nullptr, 0), 0); // now
        struct timespec stamped = WrittenAt(hooks.logPath);
        auto rewrite = [&] { RewriteInTheSameTimeStep(hooks.logPath, after); };
        (whileRead ? hooks.atSecondRead : hooks.atCopyFlush) = rewrite;
        Type("K1ABC\rYx");

        FilterRun();

        EXPECT_GE(hooks.reads, 2);
        const char* reason = whileRead ? "it changed while it was read (close WSJT-X first)"
                                       : "it changed after it was read (close WSJT-X first)";
        EXPECT_TRUE(EndsKeptBecause(reason, true, copy)) << ScreenText();
        EXPECT_EQ(FileBytes(log), after);
        EXPECT_EQ(WrittenAt(hooks.logPath).tv_nsec, stamped.tv_nsec);
        EXPECT_EQ(hooks.renameAttempts, 0);
        SetUpHooks();
    }
}

// A file system that gives no file index (every file 0) tells no two files apart: the copy is
// not taken for the log, and Y replaces the log as on any other.
TEST_F(SafeReplace, AFileSystemWithoutFileIndexesStillLetsYReplaceTheLog) {
    Prepare("no-file-index", Log);
    posix::sys.fstat = [](int fd, struct stat* st) {
        int result = fstat(fd, st);
        st->st_ino = 0;
        return result;
    };
    Type("K1ABC\rYx");
    FilterRun();
    EXPECT_EQ(KeyPressesLeft(), 1); // the run ended at once
    EXPECT_TRUE(Replaced());
    EXPECT_EQ(FileBytes(log), Selected);
    EXPECT_FALSE(Exists(copy));
}

// The reading ends with the log as it was opened: a rewrite in place during the reading shows in
// the stamp taken at its end, which is then no stamp of a whole read file.
TEST_F(SafeReplace, ALogRewrittenDuringTheReadingIsNotAWholeReadFile) {
    Prepare("rewritten-stamp", Log);
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(hooks.logPath, old);
    OpenTextInput(1, log);
    Text line;
    while (!AtEndOfFile(1))
        ReadTextLine(1, line);
    FileStamp whole;
    EXPECT_TRUE(StampOfWholeReadFile(1, &whole));
    std::string rewritten = Log;
    rewritten[0] = '3';
    std::ofstream(hooks.logPath, std::ios::binary | std::ios::trunc) << rewritten;
    FileStamp afterRewrite;
    EXPECT_FALSE(StampOfWholeReadFile(1, &afterRewrite));
    CloseFile(1);
}

// The replaced log keeps its owner and group, so that the operator's WSJT-X can still write it;
// a run that may not give the copy that owner (fchown refused: neither root nor the owner) keeps
// the log and names its owner (by number where the system has no name for it).
TEST_F(SafeReplace, TheReplacedLogKeepsItsOwnerWhereTheRunMayGiveFilesAway) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the log to another owner";
    for (bool mayGiveAway : {true, false}) {
        SCOPED_TRACE(mayGiveAway ? "root" : "fchown refused");
        Prepare(mayGiveAway ? "owner-root" : "owner-refused", Log);
        ASSERT_EQ(chown(hooks.logPath.c_str(), 4242, 4343), 0);
        ASSERT_EQ(chmod(hooks.logPath.c_str(), 0640), 0);
        if (!mayGiveAway) {
            posix::sys.fchown = [](int, uid_t, gid_t) {
                errno = EPERM;
                return -1;
            };
        }
        Type("K1ABC\rYx");
        FilterRun();
        EXPECT_EQ(Replaced(), mayGiveAway);
        EXPECT_EQ(FileBytes(log), mayGiveAway ? Selected : Log);
        if (!mayGiveAway) {
            std::string owner = getpwuid(4242) != nullptr ? getpwuid(4242)->pw_name : "4242";
            EXPECT_TRUE(EndsKeptBecause("it belongs to " + owner + ": run calltrim as " + owner,
                                        true, copy))
                << ScreenText();
        }
        struct stat st {};
        ASSERT_EQ(stat(hooks.logPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        posix::ResetSystemCalls();
        SetUpHooks();
    }
}

// A move concerns the entries: a link moved over a file, or replaced by one, is never followed,
// so that what it points to keeps its permission bits and owner.
TEST_F(SafeReplace, TheMoveNeverChangesWhatALinkPointsTo) {
    for (bool linkIsTheLog : {false, true}) {
        SCOPED_TRACE(linkIsTheLog ? "a link in the log's place" : "a link in the copy's place");
        Prepare(linkIsTheLog ? "link-log" : "link-copy", std::nullopt);
        std::string folder = PathOf(logFolder).string();
        std::string elsewhere = folder + "/elsewhere";
        std::ofstream(elsewhere) << "elsewhere";
        ASSERT_EQ(chmod(elsewhere.c_str(), 0604), 0);
        std::string linkPath = folder + (linkIsTheLog ? "/ALL.TXT" : "/ALL.TMP");
        std::string filePath = folder + (linkIsTheLog ? "/ALL.TMP" : "/ALL.TXT");
        ASSERT_EQ(symlink(elsewhere.c_str(), linkPath.c_str()), 0);
        std::ofstream(filePath) << "file";
        ASSERT_EQ(chmod(filePath.c_str(), 0600), 0);

        ASSERT_TRUE(MoveFileExW(Wide(copy).c_str(), Wide(log).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));

        struct stat moved {};
        ASSERT_EQ(lstat(hooks.logPath.c_str(), &moved), 0);
        EXPECT_EQ(S_ISLNK(moved.st_mode), !linkIsTheLog); // the entry itself was moved
        struct stat pointed {};
        ASSERT_EQ(stat(elsewhere.c_str(), &pointed), 0);
        EXPECT_EQ(pointed.st_mode & 07777, 0604u);
        std::ifstream in(elsewhere);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "elsewhere");
    }
}

} // namespace

namespace {

// WSJT-X as it writes its log on Linux: for each line it opens ALL.TXT to append, writes the
// line and closes it, taking no lock. Each line holds the call sign, so that every trim keeps it.
class AppendingWriter {
  public:
    explicit AppendingWriter(std::string path) : path_(std::move(path)) {
        thread_ = std::thread([this] { Write(); });
    }
    ~AppendingWriter() { Stop(); }
    // Stops writing; the number of lines written.
    int Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return written_;
    }
    static std::string Line(int number) {
        return "260105_0100" + std::to_string(number % 10) + " 14.074 Rx FT8 -10 0.1 1500 K1ABC W" +
               std::to_string(number) + "Q\r\n";
    }

  private:
    void Write() {
        while (!stop_) {
            int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
                std::string line = Line(written_ + 1);
                if (write(fd, line.data(), line.size()) == ssize_t(line.size())) ++written_;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300 + (written_ * 7919) % 2700));
        }
    }
    std::string path_;
    std::atomic<bool> stop_{false};
    int written_ = 0;
    std::thread thread_;
};

} // namespace

// Many answers Y while a writer appends to the log every few milliseconds: whether a run keeps
// the log (it changed) or replaces it, every line the writer wrote is in the log afterwards,
// once each and in the order written, also a line appended in the instant of the move.
TEST_F(SafeReplace, EveryLineThatAWriterAppendsDuringManyRunsIsInTheLogAfterwards) {
    Prepare("writer", Log);
    posix::ResetSystemCalls();
    AppendingWriter writer(hooks.logPath);
    int replaced = 0;
    for (int run = 0; run < 40; ++run) {
        FlushConsoleInputBuffer(Keys);
        Type("K1ABC\rYx");
        FilterRun();
        if (Replaced()) ++replaced;
    }
    int written = writer.Stop();
    std::string bytes = FileBytes(log);
    size_t from = 0;
    for (int number = 1; number <= written; ++number) {
        size_t at = bytes.find(AppendingWriter::Line(number), from);
        ASSERT_NE(at, std::string::npos) << "line " << number << " of " << written << " is lost";
        from = at + 1;
    }
    EXPECT_GT(written, 0);
    std::printf("appending writer: %d lines, %d of 40 runs replaced the log\n", written, replaced);
}

// WSJT-X appends a line after the last check, in the very instant of the move: the line lands in
// the old log, which the run still holds, and is carried over into the new one.
TEST_F(SafeReplace, ALineAppendedInTheInstantOfTheMoveIsCarriedOverIntoTheNewLog) {
    Prepare("instant", Log);
    hooks.otherRun = AppendLateLine; // at the first try of the move, before the rename itself
    Type("K1ABC\rYx");
    FilterRun();
    EXPECT_TRUE(Replaced()) << ScreenText();
    EXPECT_EQ(FileBytes(log), Selected + kLateLine);
    EXPECT_FALSE(Exists(copy));
}

// A log rewritten in place to the same size, its last-write time then set back to what it was, an
// hour after it was last written (so that no digest of it is kept): only its change time, which
// no program can set back, tells. Y keeps it, and the rewrite is left as it is.
TEST_F(SafeReplace, ALogRewrittenWithItsTimeSetBackIsSeenByItsChangeTime) {
    auto [before, after] = LogAndItsRewrite();
    Prepare("time-set-back", before);
    struct timespec anHourAgo[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, hooks.logPath.c_str(), anHourAgo, 0), 0);
    hooks.atCopyFlush = [&] { RewriteInTheSameTimeStep(hooks.logPath, after); };
    Type("K1ABC\rYx");

    FilterRun();

    EXPECT_TRUE(EndsKeptBecause("it changed after it was read (close WSJT-X first)", true, copy))
        << ScreenText();
    EXPECT_EQ(FileBytes(log), after);
    EXPECT_EQ(WrittenAt(hooks.logPath).tv_sec, anHourAgo[1].tv_sec);
    EXPECT_EQ(hooks.renameAttempts, 0);
}

// Natively a "?" or "*" may stand in a folder's own name, which no Windows file name may hold: the
// run touches no file there and says so, not that letters cannot be spelt.
TEST_F(SafeReplace, AFolderWhoseOwnNameHasAPatternCharacterIsNamedAsSuch) {
    for (const char* leaf : {"wh?t", "all*"}) {
        SCOPED_TRACE(leaf);
        Prepare(leaf, Log);
        Type("K1ABC\rYx");

        FilterRun();

        EXPECT_TRUE(EndsWith(
            {"ALL.TXT was not replaced: the folder's name has a ? or a *, which no file name may "
             "hold",
             Asterisks,
             "The folder's name has a ? or a *, which no file name may hold: " + logFolder,
             CopyNotWrittenRow + copy, "Press Any Key"}))
            << ScreenText();
        EXPECT_EQ(FileBytes(log), Log);
        EXPECT_FALSE(Exists(copy));
    }
}

// Another program writes into the copy while this run holds it (natively a writer that takes no
// lock can): the copy is no longer what this run wrote, and Y keeps the log.
TEST_F(SafeReplace, ACopyThatAnotherProgramWroteIntoWhileItWasHeldNeverTakesTheLogsPlace) {
    Prepare("written-into", Log);
    hooks.atCopyFlush = [&] {
        std::ofstream(PathOf(copy), std::ios::binary | std::ios::app) << "a line of another's\r\n";
    };
    Type("K1ABC\rYx");

    FilterRun();

    EXPECT_FALSE(Replaced());
    EXPECT_EQ(FileBytes(log), Log);
    EXPECT_NE(ScreenText().find("ALL.TXT was not replaced: "), std::string::npos) << ScreenText();
    EXPECT_EQ(hooks.renameAttempts, 0);
}

// A file bound over ALL.TMP (a bind mount, as root can make one): another file, or the log itself
// under a second name that is no hard link. Neither is emptied, written or moved, after N or Y,
// and the ending says why. Skipped where no file can be bound.
TEST_F(SafeReplace, AFileBoundOverTheCopysNameIsNeverWrittenNorMoved) {
    const std::string kOther = "another file, bound over ALL.TMP\r\n";
    const struct {
        const char* situation;
        bool theLog;
        const char* answer;
        const char* reason;
    } cases[] = {
        {"another file, answer Y", false, "Y", "another file system is mounted on ALL.TMP"},
        {"another file, answer N", false, "N", nullptr},
        {"the log itself, answer Y", true, "Y", CopyNotOwnReason},
        {"the log itself, answer N", true, "N", nullptr},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Prepare("bound" + std::to_string(serial++), Log);
        std::string other = PathOf(logFolder + "other.TXT").string();
        WriteFileBytes(logFolder + "other.TXT", kOther);
        WriteFileBytes(copy, "");
        std::string bound = PathOf(copy).string();
        std::string source = c.theLog ? hooks.logPath : other;
        if (std::system(("mount --bind '" + source + "' '" + bound + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no file can be bound here (bind mounts need root)";
        Type(std::string("K1ABC\r") + c.answer + "x");

        FilterRun();

        EXPECT_EQ(std::system(("umount '" + bound + "'").c_str()), 0);
        EXPECT_EQ(FileBytes(log), Log);
        EXPECT_EQ(FileBytes(logFolder + "other.TXT"), kOther);
        EXPECT_FALSE(Replaced());
        if (c.reason != nullptr) {
            EXPECT_TRUE(EndsKeptBecause(c.reason, false, copy)) << ScreenText();
        } else {
            EXPECT_TRUE(EndsWith({Asterisks, CopyNotWrittenRow + copy, "Press Any Key"}))
                << ScreenText();
        }
    }
}
