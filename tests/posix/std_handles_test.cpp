// The standard handles as the descriptors behind them make them: console handles exactly for
// terminals (one screen buffer behind standard output and standard error, sized like the
// terminal), file handles otherwise, and AllocConsole only for a process without a terminal.
// Each case runs in a process of its own whose descriptors 0, 1 and 2 are a pseudo-terminal or a
// pipe, as the case asks: this test program started anew for that one case, so that the standard
// handles and the console are made there for the first time, whatever the tests before it made
// in the process that runs them.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child reports the first failed check through this descriptor.
int reportFd = -1;

#define CHILD_CHECK(condition)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::string what = std::string("line ") + std::to_string(__LINE__) + ": " #condition;  \
            (void)!write(reportFd, what.data(), what.size());                                      \
            _exit(1);                                                                              \
        }                                                                                          \
    } while (0)

struct Streams {
    bool inputIsTerminal;
    bool outputIsTerminal;
    bool errorIsTerminal;
};

// In the process started for one case, the descriptors of the report and of the terminal.
constexpr const char* ReportVariable = "CALLTRIM_STANDARD_HANDLES_REPORT";
constexpr const char* TerminalVariable = "CALLTRIM_STANDARD_HANDLES_TERMINAL";

// This test program started anew, with the descriptors as they are, to run the current test
// alone; it finds the variables above and runs the case's body.
[[noreturn]] void RunThisCaseAnew(int terminal) {
    setenv(ReportVariable, std::to_string(reportFd).c_str(), 1);
    setenv(TerminalVariable, std::to_string(terminal).c_str(), 1);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, filter.data(), nullptr};
    execv(program, arguments);
    _exit(127);
}

// Runs `body` in a process of its own with the chosen descriptors; returns what it reported (""
// when every check held).
std::string RunChild(Streams streams, void (*body)(int terminal)) {
    if (const char* report = getenv(ReportVariable)) { // the process started for this case
        reportFd = atoi(report);
        body(atoi(getenv(TerminalVariable)));
        _exit(0);
    }
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    winsize size = {};
    size.ws_row = 12;
    size.ws_col = 33;
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
        setsid(); // no controlling terminal: nothing here may touch the terminal of the test run
        close(report[0]);
        reportFd = report[1];
        int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        ioctl(terminal, TIOCSWINSZ, &size);
        int sink[2];
        (void)!pipe(sink);
        dup2(streams.inputIsTerminal ? terminal : sink[0], 0);
        dup2(streams.outputIsTerminal ? terminal : sink[1], 1);
        dup2(streams.errorIsTerminal ? terminal : sink[1], 2);
        RunThisCaseAnew(terminal);
    }
    close(report[1]);
    std::string message;
    char chunk[256];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) {
        message.append(chunk, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(report[0]);
    close(master);
    EXPECT_TRUE(WIFEXITED(status));
    return message;
}

bool IsConsole(DWORD stdHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stdHandle), &mode) != FALSE;
}

WCHAR CellUnit(HANDLE buffer, SHORT x, SHORT y) {
    CHAR_INFO cell = {};
    SMALL_RECT region = {x, y, x, y};
    ReadConsoleOutputW(buffer, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    return cell.Char.UnicodeChar;
}

void PutUnit(HANDLE buffer, SHORT x, SHORT y, WCHAR unit) {
    CHAR_INFO cell = {};
    cell.Char.UnicodeChar = unit;
    cell.Attributes = 7;
    SMALL_RECT region = {x, y, x, y};
    WriteConsoleOutputW(buffer, &cell, COORD{1, 1}, COORD{0, 0}, &region);
}

TEST(StandardHandles, AreOneScreenBufferTheSizeOfTheTerminalWhenOutputAndErrorAreTerminals) {
    std::string report = RunChild({true, true, true}, [](int) {
        CHILD_CHECK(IsConsole(STD_INPUT_HANDLE));
        CHILD_CHECK(IsConsole(STD_OUTPUT_HANDLE));
        CHILD_CHECK(IsConsole(STD_ERROR_HANDLE));
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        CHILD_CHECK(GetConsoleScreenBufferInfo(output, &info));
        CHILD_CHECK(info.dwSize.X == 33 && info.dwSize.Y == 12);
        PutUnit(output, 5, 3, u'Q');
        CHILD_CHECK(CellUnit(error, 5, 3) == u'Q');
        HANDLE conout =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        CHILD_CHECK(conout != INVALID_HANDLE_VALUE);
        CHILD_CHECK(CellUnit(conout, 5, 3) == u'Q');
        SetLastError(0);
        CHILD_CHECK(!AllocConsole());
        CHILD_CHECK(GetLastError() == ERROR_ACCESS_DENIED);
    });
    EXPECT_EQ(report, "");
}

TEST(StandardHandles, FollowTheTerminalsNewSizeKeepingTheContentTopLeft) {
    std::string report = RunChild({true, true, true}, [](int terminal) {
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        PutUnit(output, 0, 0, u'A');
        PutUnit(output, 32, 11, u'Z');
        winsize size = {};
        size.ws_row = 20;
        size.ws_col = 50;
        ioctl(terminal, TIOCSWINSZ, &size);
        raise(SIGWINCH);
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        CHILD_CHECK(GetConsoleScreenBufferInfo(output, &info));
        CHILD_CHECK(info.dwSize.X == 50 && info.dwSize.Y == 20);
        CHILD_CHECK(info.srWindow.Right == 49 && info.srWindow.Bottom == 19);
        CHILD_CHECK(CellUnit(output, 0, 0) == u'A');
        CHILD_CHECK(CellUnit(output, 32, 11) == u'Z');
    });
    EXPECT_EQ(report, "");
}

TEST(StandardHandles, ARedirectedOutputIsAFileWhileErrorStaysTheConsole) {
    std::string report = RunChild({true, false, true}, [](int) {
        SetLastError(0);
        CHILD_CHECK(!IsConsole(STD_OUTPUT_HANDLE));
        CHILD_CHECK(GetLastError() == ERROR_INVALID_HANDLE);
        CHILD_CHECK(IsConsole(STD_ERROR_HANDLE));
        CHILD_CHECK(GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE);
    });
    EXPECT_EQ(report, "");
}

TEST(StandardHandles, AllocConsoleMakesConsoleHandlesWhenNoStreamIsATerminal) {
    std::string report = RunChild({false, false, false}, [](int) {
        CHILD_CHECK(!IsConsole(STD_INPUT_HANDLE));
        CHILD_CHECK(!IsConsole(STD_OUTPUT_HANDLE));
        CHILD_CHECK(!IsConsole(STD_ERROR_HANDLE));
        CHILD_CHECK(AllocConsole());
        CHILD_CHECK(IsConsole(STD_INPUT_HANDLE));
        CHILD_CHECK(IsConsole(STD_OUTPUT_HANDLE));
        CHILD_CHECK(IsConsole(STD_ERROR_HANDLE));
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        CHILD_CHECK(GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info));
        CHILD_CHECK(info.dwSize.X == 80 && info.dwSize.Y == 25);
        SetLastError(0);
        CHILD_CHECK(!AllocConsole());
        CHILD_CHECK(GetLastError() == ERROR_ACCESS_DENIED);
    });
    EXPECT_EQ(report, "");
}

} // namespace
