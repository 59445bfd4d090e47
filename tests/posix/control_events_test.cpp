// Signals as console control events: the handlers run on a thread of their own, the last one
// added first, until one returns TRUE; Ctrl+C that no handler takes ends the process, and a
// close or shut-down event ends it whatever the handlers answer. Every other signal that ends a
// process still does.
#include "platform/posix/testing/fault_injection.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

std::atomic<int> calls{0};
std::atomic<DWORD> lastEvent{99};
std::atomic<bool> calledElsewhere{false};
std::thread::id testThread;

BOOL WINAPI Record(DWORD event, BOOL answer) {
    lastEvent = event;
    calledElsewhere = std::this_thread::get_id() != testThread;
    calls++;
    return answer;
}
BOOL WINAPI Takes(DWORD event) {
    return Record(event, TRUE);
}
BOOL WINAPI Declines(DWORD event) {
    return Record(event, FALSE);
}

// Waits (with a deadline) until the handlers have been called `count` times in all.
bool WaitForCalls(int count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (calls.load() < count && std::chrono::steady_clock::now() < end)
        Sleep(1);
    return calls.load() >= count;
}

// Raises the signal and waits for the process to end by it.
[[noreturn]] void RaiseAndWait(int signal) {
    raise(signal);
    for (;;)
        Sleep(10);
}

} // namespace

TEST(ControlEvents, CtrlCReachesTheHandlersOnAThreadOfTheirOwnLastAddedFirst) {
    calls = 0;
    testThread = std::this_thread::get_id();
    ASSERT_TRUE(SetConsoleCtrlHandler(Declines, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(Takes, TRUE)); // answers first and stops the chain
    raise(SIGINT);
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(lastEvent.load(), CTRL_C_EVENT);
    EXPECT_TRUE(calledElsewhere.load());
    raise(SIGQUIT);
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(lastEvent.load(), CTRL_BREAK_EVENT);
    EXPECT_EQ(calls.load(), 2); // Declines was never asked
    SetConsoleCtrlHandler(Takes, FALSE);
    SetConsoleCtrlHandler(Declines, FALSE);
}

TEST(ControlEventsDeathTest, CtrlCThatNoHandlerTakesEndsTheProcess) {
    EXPECT_EXIT(
        {
            SetConsoleCtrlHandler(Declines, TRUE);
            RaiseAndWait(SIGINT);
        },
        testing::ExitedWithCode(130), "");
}

TEST(ControlEventsDeathTest, CloseAndShutDownEndTheProcessEvenWhenAHandlerTakesThem) {
    for (int signal : {SIGHUP, SIGTERM}) {
        EXPECT_EXIT(
            {
                SetConsoleCtrlHandler(Takes, TRUE);
                RaiseAndWait(signal);
            },
            testing::ExitedWithCode(255), "")
            << signal;
    }
}

TEST(ControlEvents, CtrlCCanBeIgnoredAltogether) {
    calls = 0;
    ASSERT_TRUE(SetConsoleCtrlHandler(Takes, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
    raise(SIGINT);
    raise(SIGQUIT); // Break is not ignored: once it has been handled, so has the Ctrl+C before it
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(lastEvent.load(), CTRL_BREAK_EVENT);
    EXPECT_EQ(calls.load(), 1);
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(Takes, FALSE);
}

// Every other signal whose default action ends the process still ends it by that signal (so
// that whoever waits for the process sees which), once the terminal has been put back.
TEST(ControlEventsDeathTest, EverySignalThatEndsTheProcessStillEndsItBySignal) {
    const int endingSignals[] = {SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,  SIGVTALRM,
                                 SIGPROF, SIGPIPE, SIGSYS,  SIGTRAP, SIGRTMIN, SIGRTMAX};
    for (int signal : endingSignals) {
        EXPECT_EXIT(
            {
                SetConsoleCtrlHandler(Takes, TRUE);
                RaiseAndWait(signal);
            },
            testing::KilledBySignal(signal), "")
            << strsignal(signal);
    }
}

// A signal the process was started with ignored stays ignored.
TEST(ControlEventsDeathTest, ASignalIgnoredFromTheStartStaysIgnored) {
    EXPECT_EXIT(
        {
            signal(SIGUSR1, SIG_IGN);
            SetConsoleCtrlHandler(Takes, TRUE);
            raise(SIGUSR1);
            _exit(3);
        },
        testing::ExitedWithCode(3), "");
}

// Without the control-event thread (no thread could be had) no handler is asked: Ctrl+C and
// Ctrl+Break are lost, even where no handler would take them, and a close or shut-down still
// ends the process with its usual exit code.
TEST(ControlEventsDeathTest, WithoutTheControlThreadCtrlCIsLostAndCloseStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            posix::faults::Arm({1, EAGAIN, true, posix::faults::StartThread});
            SetConsoleCtrlHandler(Declines, TRUE);
            raise(SIGINT);
            raise(SIGQUIT);
            if (!posix::faults::Fired() || calls.load() != 0) _exit(1);
            RaiseAndWait(SIGTERM);
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            posix::faults::Arm({1, EAGAIN, true, posix::faults::StartThread});
            SetConsoleCtrlHandler(Takes, TRUE);
            RaiseAndWait(SIGHUP);
        },
        testing::ExitedWithCode(255), "");
}
