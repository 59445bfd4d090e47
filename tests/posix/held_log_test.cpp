// A whole run while another process holds the log open without sharing it (hold_tool takes the
// same exclusive open the program makes): the log is not read, and stays exactly as it was
// whatever the answer; the operator is told where the (empty) copy is.
#include "e2e/pty_session.h"

#include "support/in_process_run.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// hold_tool holding one file until Release (or the end of the test).
class Holder {
  public:
    ~Holder() { Release(); }

    bool Hold(const std::string& path) {
        int toHolder[2], fromHolder[2];
        if (pipe(toHolder) != 0 || pipe(fromHolder) != 0) return false;
        std::string tool = ProgramBesideTests("hold_tool");
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(toHolder[0], 0);
            dup2(fromHolder[1], 1);
            close(toHolder[1]);
            close(fromHolder[0]);
            execl(tool.c_str(), tool.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(126);
        }
        close(toHolder[0]);
        close(fromHolder[1]);
        release_ = toHolder[1];
        char said[5] = {};
        ssize_t got = read(fromHolder[0], said, sizeof said);
        close(fromHolder[0]);
        return got == 5 && std::string(said, 5) == "held\n";
    }

    // Lets the holder close the file and end; its exit code.
    int Release() {
        if (pid_ <= 0) return -1;
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

using HeldLog = InProcessRun;

TEST_F(HeldLog, ALogHeldByAnotherProcessIsLeftAsItWasWhateverTheAnswer) {
    for (const char* answer : {"Y", "y", "N", "\x1b"}) {
        SCOPED_TRACE(std::string("answer ") + answer);
        Text logFolder = PrepareRun(std::string("held-") + (answer[0] == 0x1b ? "esc" : answer));
        WriteFileBytes(logFolder + "ALL.TXT", Log);
        Holder holder;
        ASSERT_TRUE(holder.Hold(PathOf(logFolder + "ALL.TXT").string()));
        Type(std::string("K1ABC\r") + answer + "x");

        FilterRun();

        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
        EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), ""); // the log could not be read
        EXPECT_TRUE(ShowsWhereTheCopyIs(logFolder + "ALL.TMP"));
        EXPECT_EQ(SaysNotReplaced(), answer[0] == 'Y' || answer[0] == 'y');
        EXPECT_EQ(holder.Release(), 0); // it held the file to the end
        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
    }
}

} // namespace
