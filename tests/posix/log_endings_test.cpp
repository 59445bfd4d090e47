// Every ending tells what became of the log, after N as after Y: a log that was not read at all,
// or only in part, is said so before the asterisks, and each reason names its own cause. Each row
// makes its situation for real in a temporary folder, or through the system-call table where
// the situation needs another user or another program.
#include "platform/posix/base/syscalls.h"

#include "support/in_process_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What the system-call hooks below do; set by each row before its run.
struct Hooks {
    std::string deniedRead;  // an open of this path for reading fails with EACCES
    std::string deniedWrite; // an open of this path for writing fails with EACCES
    int renameError = 0;     // a rename over the log fails with this errno
    int renames = 0;
    std::string folderToMove; // moved aside at the log's second read
    bool firstReadFails = false;
    int reads = 0;
    off_t cutAt = -1; // a read across it ends there, short, and the read after it fails
    int readsFromTheCut = 0;
};
Hooks hooks;

int OpenAsAnotherUser(const char* path, int flags, mode_t mode) {
    bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const std::string& denied = writes ? hooks.deniedWrite : hooks.deniedRead;
    if (!denied.empty() && denied == path) {
        errno = EACCES;
        return -1;
    }
    return open(path, flags, mode);
}

int RenameRefused(const char* from, const char* to) {
    hooks.renames++;
    if (hooks.renameError != 0) {
        errno = hooks.renameError;
        return -1;
    }
    return rename(from, to);
}

ssize_t ReadWhileTheFolderMoves(int fd, void* buffer, size_t count, off_t offset) {
    if (++hooks.reads == 1 && hooks.firstReadFails) {
        errno = EIO;
        return -1;
    }
    if (hooks.cutAt >= 0 && offset < hooks.cutAt && hooks.cutAt < offset + off_t(count))
        return pread(fd, buffer, size_t(hooks.cutAt - offset), offset);
    if (offset == hooks.cutAt && hooks.readsFromTheCut++ == 0) {
        errno = EIO;
        return -1;
    }
    if (hooks.reads == 2 && !hooks.folderToMove.empty()) {
        // The read-ahead reads this window in the background, maybe before the run has made its
        // copy: the folder moves once the copy is there, while the log is still being read.
        for (int wait = 0; wait < 500 && !fs::exists(hooks.folderToMove + "/ALL.TMP"); wait++)
            usleep(10000);
        fs::rename(hooks.folderToMove, hooks.folderToMove + ".moved");
    }
    return pread(fd, buffer, count, offset);
}

enum class CopyRow { Written, NotWritten, Gone };

struct Situation {
    const char* Name;
    void (*Make)(const fs::path& folder, const std::string& log);
    std::optional<std::string> LeadAfterN; // the row before the asterisks after N
    std::optional<std::string> LeadAfterY; // ... and after Y (nullopt: the log is replaced)
    CopyRow Copy;
};

const std::string LateLine = "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";

void WriteLog(const fs::path& folder, const std::string& bytes) {
    FILE* file = fopen((folder / "ALL.TXT").c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

const Situation Situations[] = {
    {"a plain log", [](const fs::path& f, const std::string& log) { WriteLog(f, log); },
     std::nullopt, std::nullopt, CopyRow::Written},
    {"the log may not be read by this user",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log);
         hooks.deniedRead = (f / "ALL.TXT").string();
     },
     "ALL.TXT could not be read: you have no permission to read it",
     "ALL.TXT was not replaced: you have no permission to read it", CopyRow::Written},
    {"a 0x1A byte midway",
     [](const fs::path& f, const std::string& log) { WriteLog(f, log + "\x1A" + LateLine); },
     "ALL.TXT was read only in part: an end-of-file mark (Ctrl+Z) stopped the reading before "
     "its end",
     "ALL.TXT was not replaced: an end-of-file mark (Ctrl+Z) stopped the reading before its end",
     CopyRow::Written},
    {"the log's first read fails",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log);
         hooks.firstReadFails = true;
     },
     "ALL.TXT could not be read: a read of it failed",
     "ALL.TXT was not replaced: a read of it failed", CopyRow::Written},
    {"a line longer than the limit",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log + std::string(LineLengthLimit + 10, 'x') + "\r\n" + LateLine);
     },
     "ALL.TXT was read only in part: a line in it is longer than " + LineLengthLimitText(),
     "ALL.TXT was not replaced: a line in it is longer than " + LineLengthLimitText(),
     CopyRow::Written},
    {"a folder named ALL.TXT",
     [](const fs::path& f, const std::string&) { fs::create_directory(f / "ALL.TXT"); },
     "ALL.TXT could not be read: it is a folder, not a file",
     "ALL.TXT was not replaced: it is a folder, not a file", CopyRow::Written},
    {"a link to a folder",
     [](const fs::path& f, const std::string&) {
         fs::create_directory(f / "elsewhere");
         fs::create_directory_symlink("elsewhere", f / "ALL.TXT");
     },
     "ALL.TXT could not be read: it is a folder, not a file",
     "ALL.TXT was not replaced: it is a folder, not a file", CopyRow::Written},
    {"a link to a file that does not exist",
     [](const fs::path& f, const std::string&) { fs::create_symlink("gone.TXT", f / "ALL.TXT"); },
     "ALL.TXT could not be read: it is a link to a file that does not exist",
     "ALL.TXT was not replaced: it is a link to a file that does not exist", CopyRow::Written},
    {"a link to itself",
     [](const fs::path& f, const std::string&) { fs::create_symlink("ALL.TXT", f / "ALL.TXT"); },
     "ALL.TXT could not be read: it is a link that leads back to itself",
     "ALL.TXT was not replaced: it is a link that leads back to itself", CopyRow::Written},
    {"a folder that lets this user write but not replace another's log (sticky)",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log);
         hooks.renameError = EPERM;
     },
     std::nullopt, "ALL.TXT was not replaced: you have no permission to replace it",
     CopyRow::Written},
    {"a full disk at the move",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log);
         hooks.renameError = ENOSPC;
     },
     std::nullopt, "ALL.TXT was not replaced: the disk is full: ALL.TMP could not take its name",
     CopyRow::Written},
    {"the user's quota is full at the move",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log);
         hooks.renameError = EDQUOT;
     },
     std::nullopt, "ALL.TXT was not replaced: the disk is full: ALL.TMP could not take its name",
     CopyRow::Written},
    {"a folder that this user may not write in",
     [](const fs::path& f, const std::string& log) {
         WriteLog(f, log);
         hooks.deniedWrite = (f / "ALL.TMP").string();
     },
     std::nullopt,
     "ALL.TXT was not replaced: you have no permission to write ALL.TMP in its folder",
     CopyRow::NotWritten},
    {"the folder is moved aside while the log is read",
     [](const fs::path& f, const std::string& log) {
         std::string big;
         while (big.size() < 3 * (1 << 18))
             big += log; // several read-ahead windows
         WriteLog(f, big);
         std::string name = f.string();
         while (name.size() > 1 && name.back() == '/')
             name.pop_back();
         hooks.folderToMove = name;
     },
     std::nullopt, "ALL.TXT was not replaced: its folder was moved or deleted during the run",
     CopyRow::Gone},
};

class LogEndings : public InProcessRun {
  protected:
    void SetUp() override {
        InProcessRun::SetUp();
        posix::sys.open = OpenAsAnotherUser;
        posix::sys.rename = RenameRefused;
        posix::sys.pread = ReadWhileTheFolderMoves;
    }
    void TearDown() override {
        posix::ResetSystemCalls();
        InProcessRun::TearDown();
    }

    // Runs the situation with the answer, and checks the rows from the lead row on.
    void RunAndCheck(const Situation& s, char answer, const std::string& leaf) {
        hooks = Hooks{};
        Text logFolder = PrepareRun(leaf);
        fs::path folder = PathOf(logFolder);
        s.Make(folder, Log);
        Type(std::string("K1ABC\r") + answer + "x");

        FilterRun();

        const std::optional<std::string>& lead = answer == 'Y' ? s.LeadAfterY : s.LeadAfterN;
        if (answer == 'Y' && !lead) {
            EXPECT_FALSE(AsksForAKey()) << ScreenText();
            return;
        }
        std::vector<std::string> ending;
        if (lead) ending.push_back(*lead);
        ending.push_back(Asterisks);
        const char* copyRow = s.Copy == CopyRow::Written ? "A new copy of the ALL.TXT file can be "
                                                           "found here: "
                              : s.Copy == CopyRow::NotWritten
                                  ? "No copy of the ALL.TXT file could be written here: "
                                  : "The copy went with its folder, which is no longer here: ";
        ending.push_back(copyRow + logFolder + "ALL.TMP");
        ending.push_back("Press Any Key");
        EXPECT_TRUE(EndsWith(ending)) << ScreenText();
        if (lead) { // exactly one line before the asterisks says what became of the log
            std::vector<std::string> rows = ScreenRows();
            auto asterisks = std::find(rows.begin(), rows.end(), Asterisks);
            ASSERT_NE(asterisks, rows.begin());
            EXPECT_EQ(*(asterisks - 1), *lead);
            if (asterisks - 1 != rows.begin()) {
                EXPECT_EQ((asterisks - 2)->rfind("ALL.TXT ", 0), std::string::npos) << ScreenText();
            }
        }
    }
};

TEST_F(LogEndings, EachEndingSaysHowFarTheLogWasReadAndWhyItStayed) {
    int serial = 0;
    for (const Situation& s : Situations) {
        for (char answer : {'N', 'Y'}) {
            SCOPED_TRACE(std::string(s.Name) + ", answer " + answer);
            RunAndCheck(s, answer, "ending" + std::to_string(serial++));
        }
    }
}

// A read that hands over part of what it was asked for, then a read of the rest that fails, both
// within one window of the stand-in's read-ahead: the bytes of the short read are not lost. The
// reading ends after the lines it got whole, the copy holds those of them that hold the call
// sign, and the ending says that the log was read only in part; Y keeps the log.
TEST_F(LogEndings, AShortReadThenAFailedReadInOneWindowKeepsTheLinesReadBeforeIt) {
    const size_t cut = Log.find(EveningLog[5]) + 10; // inside the sixth line
    const std::string copy = WithCrLf({EveningLog[1], EveningLog[2], EveningLog[4]});
    for (char answer : {'N', 'Y'}) {
        SCOPED_TRACE(std::string("answer ") + answer);
        hooks = Hooks{};
        hooks.cutAt = off_t(cut);
        Text logFolder = PrepareRun(std::string("cut-") + answer);
        WriteFileBytes(logFolder + "ALL.TXT", Log);
        Type(std::string("K1ABC\r") + answer + "x");

        FilterRun();

        EXPECT_GE(hooks.readsFromTheCut, 1) << "the read from the cut was never made";
        std::string lead = answer == 'N' ? "ALL.TXT was read only in part: a read of it failed"
                                         : "ALL.TXT was not replaced: a read of it failed";
        EXPECT_TRUE(
            EndsWith({lead, Asterisks, CopyWrittenRow + logFolder + "ALL.TMP", "Press Any Key"}))
            << ScreenText();
        EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), copy);
        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
    }
}

// Only a sharing violation goes away by itself: a rename refused for want of permission is
// not waited out. It is tried at most once each way: while the log is held, and once it is
// closed (the way that Windows without the first takes).
TEST_F(LogEndings, ARenameRefusedForWantOfPermissionIsNotWaitedOut) {
    for (int error : {EPERM, EACCES}) {
        SCOPED_TRACE(error);
        hooks = Hooks{};
        Text logFolder = PrepareRun("denied" + std::to_string(error));
        WriteFileBytes(logFolder + "ALL.TXT", Log);
        hooks.renameError = error;
        Type("K1ABC\rYx");

        FilterRun();

        EXPECT_GE(hooks.renames, 1);
        EXPECT_LE(hooks.renames, 2);
        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
        EXPECT_TRUE(
            EndsKeptBecause("you have no permission to replace it", true, logFolder + "ALL.TMP"))
            << ScreenText();
    }
}

} // namespace
