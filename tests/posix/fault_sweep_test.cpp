// A fault sweep over a whole run, after SQLite's do_faultsim_test: the run (a log with selected
// lines, an older ALL.TMP beside it, the answer "Y") is repeated with the Nth system call of
// the stand-in failing, for N = 1, 2, ... until a run no longer reaches call N, with each
// errno once and from then on. Each run happens in a forked child that ends through the
// program's own exit sequence, so that its exit code and its descriptors can be checked.
//
// Whatever fails, once or from then on, the log is either exactly what it was or replaced by
// the complete copy (there is never a moment without it), the operator is told where the copy
// is whenever the log was kept, the process ends with exit code 0, and no descriptor is left
// open.
#include "frame/exit_sequence.h"
#include "platform/posix/testing/fault_injection.h"

#include "support/in_process_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace faults = posix::faults;

struct SweepErrno {
    const char* name;
    int error;
    uint64_t calls; // the calls that can report this errno
};

const SweepErrno kSweepErrnos[] = {
    {"ENOSPC", ENOSPC,
     faults::Open | faults::Write | faults::Ftruncate | faults::Rename | faults::Setxattr |
         faults::Fsetxattr | faults::ReserveSpace | faults::RenameReplacing | faults::Fsync |
         faults::Append},
    {"EIO", EIO, faults::kAllCalls},
    {"EACCES", EACCES,
     faults::Open | faults::Stat | faults::Lstat | faults::Rename | faults::Chmod |
         faults::Getxattr | faults::Setxattr | faults::Removexattr | faults::Fgetxattr |
         faults::Flistxattr | faults::Fsetxattr | faults::Fremovexattr | faults::RenameReplacing |
         faults::Unlink},
    {"EINTR", EINTR, faults::kAllCalls},
};

void PrintTo(const SweepErrno& fault, std::ostream* out) {
    *out << fault.name;
}

const std::string kOlderCopy = "an older copy that must never become the log\r\n";

// What the child tells the parent about its run.
struct ChildReport {
    bool fired = false;
    unsigned long calls = 0;
    int descriptorsBefore = 0;
    int descriptorsAfter = 0;
    bool asksForAKey = false;
    bool saysNotReplaced = false;
    bool claimsTheCopy = false; // "A new copy of the ALL.TXT file can be found here"
};

int OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (readdir(dir) != nullptr)
        count++;
    closedir(dir);
    return count;
}

// The exit status as an exit code, 128 + signal when a signal ended the child, -1 when it was
// still running at the deadline (it is then killed).
int WaitForChild(pid_t child) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

class FaultSweep : public InProcessRun, public testing::WithParamInterface<SweepErrno> {
  protected:
    // One whole run with the plan armed, in a child. Returns false when no report came.
    bool RunWithFault(const faults::Plan& plan, const std::string& leaf, ChildReport* report,
                      int* exitCode, Text* logFolder) {
        *logFolder = PrepareRun(leaf);
        WriteFileBytes(*logFolder + "ALL.TXT", Log);
        WriteFileBytes(*logFolder + "ALL.TMP", kOlderCopy);
        Type("K1ABC\rYx");
        int channel[2];
        if (pipe(channel) != 0) return false;
        pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) RunInChild(plan, *logFolder, channel[1]);
        close(channel[1]);
        *exitCode = WaitForChild(child);
        ssize_t got = read(channel[0], report, sizeof *report);
        close(channel[0]);
        return got == static_cast<ssize_t>(sizeof *report);
    }

    [[noreturn]] void RunInChild(const faults::Plan& plan, const Text& logFolder, int channel) {
        ChildReport report;
        report.descriptorsBefore = OpenDescriptors();
        faults::Arm(plan);
        FilterRun();
        faults::Disarm();
        report.fired = faults::Fired();
        report.calls = faults::CountedCalls();
        report.descriptorsAfter = OpenDescriptors();
        report.asksForAKey = AsksForAKey();
        report.saysNotReplaced = SaysNotReplaced();
        report.claimsTheCopy = ShowsWhereTheCopyIs(logFolder + "ALL.TMP");
        if (write(channel, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
            _exit(121);
        }
        close(channel);
        RunExitSequence();
    }

    // Checks one run's outcome; a description of what went wrong, or the empty text.
    std::string Judge(const ChildReport& report, int exitCode, const Text& logFolder,
                      bool persistent) {
        if (exitCode != 0) return "exit code " + std::to_string(exitCode);
        if (report.descriptorsAfter != report.descriptorsBefore) {
            return "descriptors " + std::to_string(report.descriptorsBefore) + " before, " +
                   std::to_string(report.descriptorsAfter) + " after";
        }
        Text log = logFolder + "ALL.TXT";
        if (!Exists(log)) return persistent ? "the log is gone" : "the log is gone after one fault";
        std::string bytes = FileBytes(log);
        if (bytes == Log) {
            if (!report.asksForAKey) return "log kept without the ending";
            if (!report.saysNotReplaced) return "log kept after Y without saying why";
            // A copy may hold fewer lines than it should (the log could not be read to its end),
            // but one that is named must be there, as a file, with no line that is not kept.
            bool copyThere = Exists(logFolder + "ALL.TMP") &&
                             Selected.rfind(FileBytes(logFolder + "ALL.TMP"), 0) == 0;
            if (report.claimsTheCopy && !copyThere) return "the ending claims a copy not there";
            return "";
        }
        if (bytes != Selected) return "the log holds other bytes: \"" + bytes + "\"";
        if (Exists(logFolder + "ALL.TMP")) return "replaced, but ALL.TMP is still there";
        if (report.asksForAKey) return "replaced, but the run still waited for a key";
        return "";
    }

    // Sweeps N = 1, 2, ... for one errno; returns the number of fault points tried.
    unsigned long Sweep(const SweepErrno& fault, bool persistent) {
        unsigned long failAt = 1;
        for (;; ++failAt) {
            std::string leaf = std::string(fault.name) + (persistent ? "-always-" : "-once-") +
                               std::to_string(failAt);
            ChildReport report;
            int exitCode = -1;
            Text logFolder;
            bool reported = RunWithFault({failAt, fault.error, persistent, fault.calls}, leaf,
                                         &report, &exitCode, &logFolder);
            std::string wrong = reported ? Judge(report, exitCode, logFolder, persistent)
                                         : "no report, exit code " + std::to_string(exitCode);
            EXPECT_EQ(wrong, "") << fault.name << (persistent ? " from" : " at") << " call "
                                 << failAt;
            bool lastRun = !reported || !report.fired;
            if (lastRun) {
                // The run did not reach call N: nothing failed, so the log was replaced.
                EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Selected) << fault.name;
            }
            std::filesystem::remove_all(Folder / leaf);
            if (lastRun) break;
        }
        return failAt - 1;
    }
};

TEST_P(FaultSweep, NoFailingSystemCallLosesTheLogOrLeavesAPartialCopyInItsPlace) {
    const SweepErrno& fault = GetParam();
    for (bool persistent : {false, true}) {
        unsigned long points = Sweep(fault, persistent);
        std::printf("fault sweep: %-6s %-10s %lu fault points\n", fault.name,
                    persistent ? "persistent" : "once", points);
        EXPECT_GT(points, 0u) << fault.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EachErrno, FaultSweep, testing::ValuesIn(kSweepErrnos),
                         [](const testing::TestParamInfo<SweepErrno>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
