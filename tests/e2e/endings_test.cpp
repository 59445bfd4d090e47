// Whole runs that end with the log kept: after N as after Y, the ending says when the log was
// not read to its end, and why the log stayed, by the real cause. Each row makes its situation
// for real: the rows that need another user run the program as "nobody" (natively, as root).
#include "program_target.h"
#include "pty_session.h"
#include "whole_run.h"

#include <sys/file.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// RunFor passes this number both as user id and as group id, so files made by root grant the run
// just what their permission bits for others allow.
constexpr uid_t Nobody = 65534;

// ThisUser and Root both start the program as the test's own user; Root marks rows whose Make
// needs that user to be root. AnotherUser needs root as well, to switch to Nobody through setpriv.
enum class Who { ThisUser, AnotherUser, Root };

// One row of the table: Make builds the situation in an empty log folder, the program runs, and
// Undo releases what would outlast the run. The test does this once for N and once for Y, so Make
// must work repeatedly. The lead texts are compared as whole screen rows.
struct Ending {
    const char* Situation;
    Who RunAs;
    bool UnderWineToo;
    // A plain function pointer, so the lambdas in the table cannot capture; what Make must hand on
    // to Undo, such as a locked descriptor, goes through heldLog.
    void (*Make)(const fs::path& folder);
    // With nullopt no such row may appear: RunAndCheck then fails if the row above the asterisks
    // begins with "ALL.TXT".
    std::optional<std::string> LeadAfterN; // the row before the asterisks after N
    std::optional<std::string> LeadAfterY; // ... after Y; nullopt: the log is replaced
    bool CopyWritten;
    // Needed by rows that leave a lock or a mount. A file still mounted would resist the
    // remove_all in the next Make, whose create_directories would then find the folder already
    // there and fail the row.
    void (*Undo)(const fs::path& folder) = nullptr; // after the run
};

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a row goes on to lock it, mount over it or change its permissions.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string TheLog() {
    return WithCrLf(EveningLog);
}

// Another program's hold on the log: natively an exclusive lock, as the Windows program's share
// mode 0 takes.
int heldLog = -1;

const Ending Endings[] = {
    {"a log held by another program", Who::ThisUser, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         // O_CLOEXEC keeps the descriptor out of executed programs. A flock belongs to the open
         // file description, so an inherited copy would keep the lock alive after Undo closes this
         // one.
         heldLog = open((f / "ALL.TXT").c_str(), O_RDONLY | O_CLOEXEC);
         // LOCK_NB fails at once instead of waiting. Without the lock this would be just the plain
         // log row, so the test stops hard rather than check the wrong situation.
         if (heldLog < 0 || flock(heldLog, LOCK_EX | LOCK_NB) != 0) std::abort();
     },
     "ALL.TXT could not be read: another program holds it (close WSJT-X first)",
     "ALL.TXT was not replaced: another program holds it (close WSJT-X first)", true,
     [](const fs::path&) { close(std::exchange(heldLog, -1)); }},
    {"a plain log", Who::ThisUser, true, [](const fs::path& f) { Write(f / "ALL.TXT", TheLog()); },
     std::nullopt, std::nullopt, true},
    {"a 0x1A byte midway", Who::ThisUser, true,
     [](const fs::path& f) { Write(f / "ALL.TXT", TheLog() + "\x1A" + TheLog()); },
     "ALL.TXT was read only in part: an end-of-file mark (Ctrl+Z) stopped the reading before "
     "its end",
     "ALL.TXT was not replaced: an end-of-file mark (Ctrl+Z) stopped the reading before its end",
     true},
    {"a folder named ALL.TXT", Who::ThisUser, true,
     [](const fs::path& f) { fs::create_directory(f / "ALL.TXT"); },
     "ALL.TXT could not be read: it is a folder, not a file",
     "ALL.TXT was not replaced: it is a folder, not a file", true},
    {"a link to a file that does not exist", Who::ThisUser, false,
     [](const fs::path& f) { fs::create_symlink("gone.TXT", f / "ALL.TXT"); },
     "ALL.TXT could not be read: it is a link to a file that does not exist",
     "ALL.TXT was not replaced: it is a link to a file that does not exist", true},
    {"a log another user may not read", Who::AnotherUser, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         // Mode 0600 replaces the bits the file was created with. The owner is root here, so
         // Nobody falls under others and may not even read.
         fs::permissions(f / "ALL.TXT", fs::perms::owner_read | fs::perms::owner_write);
     },
     "ALL.TXT could not be read: you have no permission to read it",
     "ALL.TXT was not replaced: you have no permission to read it", true},
    {"a sticky folder, the log another user's", Who::AnotherUser, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         // 0777 without the three execute bits is 0666: Nobody may read and write the log itself,
         // so its permission bits are not what keeps it.
         fs::permissions(f / "ALL.TXT", fs::perms::all & ~fs::perms::owner_exec &
                                            ~fs::perms::group_exec & ~fs::perms::others_exec);
         // Mode 1777: Nobody may create ALL.TMP here, hence CopyWritten is true, but the sticky
         // bit reserves replacing a file for its owner, the folder's owner or root.
         fs::permissions(f, fs::perms::all | fs::perms::sticky_bit);
     },
     // The copy cannot be given the log's owner: that keeps the log before the folder's sticky
     // bit would refuse the rename.
     std::nullopt, "ALL.TXT was not replaced: it belongs to root: run calltrim as root", true},
    {"a folder this user may not write in", Who::AnotherUser, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         // 0700 + 0050 + 0005 is 0755: Nobody may enter and list the folder but create nothing in
         // it. The log can still be read, so N has no lead row, yet no copy is written after
         // either answer.
         fs::permissions(f, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
     },
     std::nullopt,
     "ALL.TXT was not replaced: you have no permission to write ALL.TMP in its folder", false},
    {"a file bound over ALL.TXT (a mount point)", Who::Root, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         // The same bytes as the log they cover, so reading ALL.TXT through the mount gives the
         // usual lines and N has no lead row.
         Write(f / "bound.TXT", TheLog());
         if (mount((f / "bound.TXT").c_str(), (f / "ALL.TXT").c_str(), nullptr, MS_BIND, nullptr) !=
             0) {
             std::printf("[ SKIPPED ROW ] no bind mount here: %s\n", std::strerror(errno));
         }
     },
     std::nullopt,
     "ALL.TXT was not replaced: another file system is mounted on it, which ALL.TMP cannot "
     "replace",
     true, [](const fs::path& f) { umount2((f / "ALL.TXT").c_str(), MNT_DETACH); }},
    {"an earlier ALL.TMP that another program holds", Who::ThisUser, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         Write(f / "ALL.TMP", "an earlier copy\r\n");
         // The lock is on the copy's file, not on the log: the log is read to its end, but ALL.TMP
         // cannot be written, so CopyWritten is false.
         heldLog = open((f / "ALL.TMP").c_str(), O_RDONLY | O_CLOEXEC);
         if (heldLog < 0 || flock(heldLog, LOCK_EX | LOCK_NB) != 0) std::abort();
     },
     std::nullopt, "ALL.TXT was not replaced: another program holds ALL.TMP (close it first)",
     false, [](const fs::path&) { close(std::exchange(heldLog, -1)); }},
    {"a file bound over ALL.TMP (a mount point)", Who::Root, false,
     [](const fs::path& f) {
         Write(f / "ALL.TXT", TheLog());
         // A bind mount of a file needs an existing file to cover; an empty one will do.
         Write(f / "ALL.TMP", "");
         Write(f / "bound.TXT", "another file\r\n");
         if (mount((f / "bound.TXT").c_str(), (f / "ALL.TMP").c_str(), nullptr, MS_BIND, nullptr) !=
             0) {
             std::printf("[ SKIPPED ROW ] no bind mount here: %s\n", std::strerror(errno));
         }
     },
     std::nullopt, "ALL.TXT was not replaced: another file system is mounted on ALL.TMP", false,
     [](const fs::path& f) { umount2((f / "ALL.TMP").c_str(), MNT_DETACH); }},
};

// Runs the table against one target per test instance. SetUp fills target_, from which the other
// methods take the log folder, the command and the folder's spelling on screen. For each row and
// answer the order is CannotMake, RunAndCheck (which calls Make and RunFor), then the row's Undo.
class EndingRun : public WholeRun {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WholeRun::SetUp());
        target_ = RunOn(GetParam(), scratch_);
    }

    void TearDown() override {
        std::error_code ignored;
        // If the set-up failed early, LocalAppData is empty and LogFolder() would be the relative
        // path "WSJT-X"; the check keeps remove_all from deleting a folder of that name in the
        // current directory.
        if (!target_.LocalAppData.empty()) fs::remove_all(LogFolder(), ignored);
        WholeRun::TearDown();
    }

    fs::path LogFolder() const { return target_.LocalAppData / "WSJT-X"; }

    // Why the row cannot be made here, or the empty text.
    std::string CannotMake(const Ending& ending) const {
        if (GetParam() == Target::Wine && !ending.UnderWineToo)
            return "the situation is made on the Linux side, which Wine does not show as such";
        if (ending.RunAs != Who::ThisUser && geteuid() != 0) return "the situation needs root";
        if (ending.RunAs == Who::AnotherUser && access("/usr/bin/setpriv", X_OK) != 0)
            return "setpriv (util-linux) is missing";
        return "";
    }

    // For AnotherUser the command becomes setpriv --reuid=65534 --regid=65534 --clear-groups --
    // PROGRAM ARGUMENTS; other rows run the target's command unchanged. --clear-groups drops
    // root's supplementary groups, which could otherwise still grant access.
    ProgramRun RunFor(const Ending& ending) const {
        ProgramRun run = target_.Run;
        if (ending.RunAs == Who::AnotherUser) {
            std::string uid = std::to_string(Nobody);
            // The list copies run.Program into the arguments, so this must come before run.Program
            // is overwritten with setpriv's path.
            run.Arguments.insert(run.Arguments.begin(), {"--reuid=" + uid, "--regid=" + uid,
                                                         "--clear-groups", "--", run.Program});
            run.Program = "/usr/bin/setpriv";
        }
        return run;
    }

    // The folder made anew, with the situation in it; another user may reach it.
    void Make(const Ending& ending) const {
        std::error_code ignored;
        fs::remove_all(LogFolder(), ignored);
        // create_directories returns true when it made a folder, so remains of an earlier row that
        // could not be removed fail here instead of mixing with the new situation.
        ASSERT_TRUE(fs::create_directories(LogFolder()));
        if (ending.RunAs == Who::AnotherUser) {
            fs::permissions(scratch_, fs::perms::all);
            // Opened before ending.Make, so that a row which narrows the folder's mode, such as
            // the one setting 0755, has the last word.
            fs::permissions(LogFolder(), fs::perms::all);
        }
        ending.Make(LogFolder());
    }

    void RunAndCheck(const Ending& ending, const std::string& answer) const {
        ASSERT_NO_FATAL_FAILURE(Make(ending));
        PtySession session;
        ASSERT_TRUE(session.Start(RunFor(ending))) << session.Error();
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type(answer);
        const std::optional<std::string>& lead =
            answer == "y" ? ending.LeadAfterY : ending.LeadAfterN;
        // A replaced log ends the program without a message or a key press, so the exit code is
        // checked and there is no ending to read.
        if (answer == "y" && !lead) {
            EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
            return;
        }
        ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
        std::vector<std::string> rows = session.Rows();
        // The row of asterisks is the fixed point of the ending: reasons about the log stand above
        // it, the row about the copy directly below.
        auto asterisks = std::find(rows.begin(), rows.end(), Asterisks);
        ASSERT_NE(asterisks, rows.end()) << session.Dump();
        std::string above = *(asterisks - 1);
        if (lead) {
            EXPECT_EQ(above, *lead) << session.Dump();
            // With a lead at asterisks - 1, the row to test for a second message is the one above
            // it; without a lead it is asterisks - 1 itself.
            above = *(asterisks - 2);
        }
        // rfind with position 0 can match only at the start, so a result of 0 means that the row
        // begins with "ALL.TXT".
        EXPECT_NE(above.rfind("ALL.TXT", 0), 0u) << "two rows about the log\n" << session.Dump();
        std::string copyRow =
            (ending.CopyWritten ? CopyMessage : NoCopyMessage) + target_.FolderShown + "ALL.TMP";
        EXPECT_EQ(*(asterisks + 1), copyRow) << session.Dump();
        session.Type("x");
        EXPECT_EQ(session.WaitForExit(), 0);
    }

    TargetRun target_;
};

TEST_P(EndingRun, EachEndingSaysHowFarTheLogWasReadAndWhyItStayed) {
    for (const Ending& ending : Endings) {
        // Both answers get a situation made afresh, since a run may leave an ALL.TMP or replace
        // the log.
        for (const char* answer : {"n", "y"}) {
            SCOPED_TRACE(std::string(ending.Situation) + ", answer " + answer);
            std::string why = CannotMake(ending);
            if (!why.empty()) {
                std::printf("[ SKIPPED ROW ] %s: %s\n", ending.Situation, why.c_str());
                continue;
            }
            // A fatal failure inside returns from RunAndCheck alone, so Undo below still frees the
            // lock or mount and the remaining rows are run.
            RunAndCheck(ending, answer);
            if (ending.Undo != nullptr) ending.Undo(LogFolder());
            if (ending.LeadAfterY || std::string(answer) == "n") {
                bool logThere = fs::is_regular_file(LogFolder() / "ALL.TXT");
                // is_regular_file follows links, so the folder row and the dangling link row drop
                // out here. The 0x1A row is left out because its log is longer than TheLog().
                if (logThere && ending.RunAs == Who::ThisUser &&
                    std::string(ending.Situation) != "a 0x1A byte midway") {
                    std::ifstream in(LogFolder() / "ALL.TXT", std::ios::binary);
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), TheLog());
                }
            }
        }
    }
}

// Y in a folder without a log (a mistyped LOCALAPPDATA, the wrong instance) makes none: the
// ending of N, led by why, names the missing log and the copy, and the folder holds the copy
// alone.
TEST_P(EndingRun, AnswerYInAFolderWithoutALogMakesNone) {
    std::error_code ignored;
    fs::remove_all(LogFolder(), ignored);
    ASSERT_TRUE(fs::create_directories(LogFolder()));
    PtySession session;
    ASSERT_TRUE(session.Start(target_.Run)) << session.Error();
    TypeCallSign(session, "k1abc", "k1abc");
    session.Type("y");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
    std::vector<std::string> rows = session.Rows();
    auto asterisks = std::find(rows.begin(), rows.end(), Asterisks);
    ASSERT_NE(asterisks, rows.end()) << session.Dump();
    EXPECT_EQ(*(asterisks - 1), "ALL.TXT was not replaced: there is no log in that folder")
        << session.Dump();
    // Here the missing log takes the row below the asterisks, which moves the copy's row to
    // asterisks + 2, one lower than RunAndCheck expects for the table's rows.
    EXPECT_EQ(*(asterisks + 1), "ALL.TXT was not found in " + target_.FolderShown)
        << session.Dump();
    EXPECT_EQ(*(asterisks + 2), CopyMessage + target_.FolderShown + "ALL.TMP") << session.Dump();
    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(LogFolder() / "ALL.TXT"));
    EXPECT_TRUE(fs::is_regular_file(LogFolder() / "ALL.TMP"));
}

// GoogleTest appends this to the test's name, so it must differ between targets and hold only
// letters, digits and underscores.
std::string TestNameOf(const testing::TestParamInfo<Target>& info) {
    return TargetName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Program, EndingRun, testing::ValuesIn(BuiltTargets()), TestNameOf);

} // namespace
