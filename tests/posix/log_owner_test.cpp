// The new log keeps the old one's owner and group: WSJT-X, which runs as the log's owner, must
// still be able to write it. A run by another user, who may not give the copy that owner (or an
// owner outside the log's group, who may not give it that group), keeps the log and says whose
// it is. The test makes two users and a group of its own and runs the Filter run in a child that
// takes a user's identity; where users cannot be made, it is skipped.
#include "support/in_process_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0; // the user's own group, of the same name
};

bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class LogOwner : public InProcessRun {
  protected:
    Account op, op2; // the log's owner, WSJT-X's user; another operator
    std::string ham; // a group both are in
    gid_t hamGid = 0;
    std::string whyNot; // why no users could be made

    void SetUp() override {
        InProcessRun::SetUp();
        std::string tag = std::to_string(getpid());
        op.name = "ctop" + tag;
        op2.name = "ctopb" + tag;
        ham = "ctham" + tag;
        if (geteuid() != 0) {
            whyNot = "only root can make the users";
        } else if (!Succeeds("groupadd " + ham) ||
                   !Succeeds("useradd -M -U -G " + ham + " " + op.name) ||
                   !Succeeds("useradd -M -U -G " + ham + " " + op2.name)) {
            whyNot = "useradd or groupadd failed";
        } else if (!Look(&op) || !Look(&op2) || getgrnam(ham.c_str()) == nullptr) {
            whyNot = "the users made are not found";
        } else {
            hamGid = getgrnam(ham.c_str())->gr_gid;
        }
    }

    void TearDown() override {
        Succeeds("userdel " + op.name);
        Succeeds("userdel " + op2.name);
        Succeeds("groupdel " + ham);
        InProcessRun::TearDown();
    }

    static bool Look(Account* account) {
        const passwd* entry = getpwnam(account->name.c_str());
        if (entry == nullptr) return false;
        account->uid = entry->pw_uid;
        account->gid = entry->pw_gid;
        return true;
    }

    // The Filter run with these keys, in a child that is the user with the user's groups; the
    // screen's text, or the empty text when the child failed.
    std::string RunAs(const Account& user, const std::string& keys) {
        int screen[2];
        if (pipe(screen) != 0) return "";
        pid_t child = fork();
        if (child == 0) {
            close(screen[0]);
            if (initgroups(user.name.c_str(), user.gid) != 0 || setgid(user.gid) != 0 ||
                setuid(user.uid) != 0)
                _exit(2);
            FlushConsoleInputBuffer(Keys);
            Type(keys);
            FilterRun();
            std::string text = ScreenText();
            bool written = write(screen[1], text.data(), text.size()) == ssize_t(text.size());
            _exit(written ? 0 : 3);
        }
        close(screen[1]);
        std::string text;
        char bytes[4096];
        for (ssize_t got; (got = read(screen[0], bytes, sizeof bytes)) > 0;)
            text.append(bytes, size_t(got));
        close(screen[0]);
        int status = -1;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
    }
};

// The ending's first row after a kept log: the reason.
std::string ReasonRow(const std::string& screen) {
    const std::string lead = "ALL.TXT was not replaced: ";
    size_t at = screen.find(lead);
    if (at == std::string::npos) return "";
    return screen.substr(at + lead.size(), screen.find('\n', at) - at - lead.size());
}

TEST_F(LogOwner, OnlyARunThatCanGiveTheCopyTheLogsOwnerAndGroupReplacesTheLog) {
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    struct Case {
        const char* situation;
        const Account* folderOwner;
        gid_t folderGroup;
        mode_t folderBits;
        gid_t logGroup;
        mode_t logBits;
        const Account* runner;
        std::string reason; // empty: replaced
    };
    const Case cases[] = {
        {"a shared folder, the log the owner's and the group's, another member runs it", &op,
         hamGid, 0775, hamGid, 0664, &op2,
         "it belongs to " + op.name + ": run calltrim as " + op.name},
        {"a log only its owner may write, in a folder the other user may write", &op2, op2.gid,
         0755, op.gid, 0644, &op2, "it belongs to " + op.name + ": run calltrim as " + op.name},
        {"the owner runs it", &op, hamGid, 0775, hamGid, 0664, &op, ""},
        {"the owner runs it, the log's group is not his", &op, op.gid, 0755, op2.gid, 0664, &op,
         "its group " + op2.name + " is not one of yours: run calltrim as a member of " + op2.name},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Text folder = PrepareRun("owner" + std::to_string(serial++));
        Text log = folder + "ALL.TXT";
        std::string folderPath = PathOf(folder).string();
        std::string logPath = PathOf(log).string();
        WriteFileBytes(log, Log);
        ASSERT_EQ(chown(folderPath.c_str(), c.folderOwner->uid, c.folderGroup), 0);
        ASSERT_EQ(chmod(folderPath.c_str(), c.folderBits), 0);
        ASSERT_EQ(chown(logPath.c_str(), op.uid, c.logGroup), 0);
        ASSERT_EQ(chmod(logPath.c_str(), c.logBits), 0);

        std::string screen = RunAs(*c.runner, "K1ABC\rYx");

        ASSERT_FALSE(screen.empty()) << "the run as " << c.runner->name << " failed";
        EXPECT_EQ(ReasonRow(screen), c.reason) << screen;
        EXPECT_EQ(FileBytes(log), c.reason.empty() ? Selected : Log);
        struct stat st {};
        ASSERT_EQ(stat(logPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, op.uid);
        EXPECT_EQ(st.st_gid, c.logGroup);
        EXPECT_EQ(st.st_mode & 07777, c.logBits);
    }
}

// In a shared folder (sticky, as /tmp is) another user has made ALL.TMP and keeps it open. A run
// never writes the log's lines into that file, not even through the descriptor its maker kept:
// root's run removes it and makes its copy anew, which then takes the log's place, the log's
// owner's; the log's owner, who may not remove another's file there, is told so and the log
// stays. The other user's file holds only what its maker wrote.
TEST_F(LogOwner, AnotherUsersCopyInASharedFolderIsNeverWrittenNorMadeTheLog) {
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    const std::string kTheirs = "what op2 wrote\n";
    const struct {
        const char* situation;
        const Account* runner;
        std::string reason; // empty: replaced
    } cases[] = {
        {"root runs it", nullptr, ""},
        {"the log's owner runs it", &op, "you have no permission to write ALL.TMP in its folder"},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Text folder = PrepareRun("shared" + std::to_string(serial++));
        Text log = folder + "ALL.TXT";
        std::string folderPath = PathOf(folder).string();
        std::string copyPath = PathOf(folder + "ALL.TMP").string();
        WriteFileBytes(log, Log);
        ASSERT_EQ(chmod(folderPath.c_str(), 01777), 0);
        ASSERT_EQ(chown(PathOf(log).c_str(), op.uid, op.gid), 0);
        ASSERT_EQ(chmod(PathOf(log).c_str(), 0600), 0);
        WriteFileBytes(folder + "ALL.TMP", kTheirs);
        ASSERT_EQ(chown(copyPath.c_str(), op2.uid, op2.gid), 0);
        ASSERT_EQ(chmod(copyPath.c_str(), 0666), 0);
        int kept = open(copyPath.c_str(), O_RDWR); // the descriptor its maker keeps
        ASSERT_GE(kept, 0);

        std::string screen;
        if (c.runner != nullptr) {
            screen = RunAs(*c.runner, "K1ABC\rYx");
            ASSERT_FALSE(screen.empty()) << "the run as " << c.runner->name << " failed";
        } else {
            Type("K1ABC\rYx");
            FilterRun();
            screen = ScreenText();
        }

        EXPECT_EQ(ReasonRow(screen), c.reason) << screen;
        std::string throughTheirs(4096, '\0');
        ssize_t got = pread(kept, throughTheirs.data(), throughTheirs.size(), 0);
        close(kept);
        ASSERT_GE(got, 0);
        throughTheirs.resize(size_t(got));
        EXPECT_EQ(throughTheirs, kTheirs) << "the log's lines reached the other user's file";
        struct stat st {};
        ASSERT_EQ(stat(PathOf(log).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, op.uid);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(FileBytes(log), c.reason.empty() ? Selected : Log);
    }
}

} // namespace
