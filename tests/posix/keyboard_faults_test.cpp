// A terminal whose settings cannot be read or set is no keyboard: its keys would come a line at
// a time with Enter as LF, so a prompt could never be answered. "CONIN$" then cannot be opened,
// the terminal keeps its settings, and the whole program ends with 255 at its first look for a
// key, having touched no file. Each case runs in a child process whose controlling terminal and
// standard handles are a pseudo-terminal, with the fault planned for the child alone.
#include "filter/filter_run.h"
#include "frame/exit_sequence.h"
#include "frame/startup.h"
#include "platform/posix/testing/fault_injection.h"
#include "platform/win32.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace faults = posix::faults;

struct TerminalRun {
    int exitCode = -1;         // -1 when it did not exit by itself (or hung)
    bool sameSettings = false; // the terminal's settings afterwards are the ones from before
};

// Runs `body` in a child whose controlling terminal and standard handles are a fresh
// pseudo-terminal, reading what it writes there until it ends.
TerminalRun RunInTerminal(const std::function<void()>& body) {
    TerminalRun result{};
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    int observer = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios before{};
    tcgetattr(observer, &before);
    pid_t child = fork();
    if (child == 0) {
        setsid();
        int terminal = open(ptsname(master), O_RDWR); // becomes the controlling terminal
        for (int fd = 0; fd < 3; ++fd)
            dup2(terminal, fd);
        body();
        _exit(0);
    }
    int status = 0;
    // A child that waits for a key that can never come is ended after the deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 50) > 0) {
            char drained[4096];
            (void)!read(master, drained, sizeof drained);
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
        if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    termios after{};
    tcgetattr(observer, &after);
    result.sameSettings = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                          after.c_cc[VMIN] == before.c_cc[VMIN];
    close(observer);
    close(master);
    return result;
}

struct SettingsFault {
    const char* what;
    uint64_t call;
};

const SettingsFault kFaults[] = {
    {"the settings cannot be read", faults::Tcgetattr},
    {"the settings cannot be set", faults::Tcsetattr},
};

class KeyboardFaults : public TempFolderTest {};

TEST_F(KeyboardFaults, ATerminalWhoseSettingsCannotBeHadIsNoKeyboard) {
    for (const SettingsFault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        TerminalRun run = RunInTerminal([&] {
            faults::Arm({1, EIO, false, fault.call});
            HANDLE keys = CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            if (!faults::Fired()) _exit(2);
            _exit(keys == INVALID_HANDLE_VALUE ? 0 : 1);
        });
        EXPECT_EQ(run.exitCode, 0) << "1: CONIN$ opened; 2: the fault never came";
        EXPECT_TRUE(run.sameSettings);
    }
}

// The control run: without a fault the same terminal is a keyboard.
TEST_F(KeyboardFaults, AUsableTerminalIsAKeyboard) {
    TerminalRun run = RunInTerminal([] {
        HANDLE keys = CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        _exit(keys == INVALID_HANDLE_VALUE ? 1 : 0);
    });
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(KeyboardFaults, TheProgramEndsWith255AndTouchesNoFile) {
    const std::string log = "241203_184515    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ FN31\r\n";
    std::filesystem::create_directories(Folder / "WSJT-X");
    std::ofstream(Folder / "WSJT-X" / "ALL.TXT", std::ios::binary) << log;
    for (const SettingsFault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        TerminalRun run = RunInTerminal([&] {
            setenv("LOCALAPPDATA", Folder.c_str(), 1);
            faults::Arm({1, EIO, true, fault.call});
            StartUp();
            FilterRun();
            RunExitSequence();
        });
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_TRUE(run.sameSettings);
        EXPECT_EQ(FileBytes(Name("WSJT-X/ALL.TXT")), log);
        EXPECT_FALSE(std::filesystem::exists(Folder / "WSJT-X" / "ALL.TMP"));
    }
}

} // namespace
