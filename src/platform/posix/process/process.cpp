// Process services: Sleep, GetTickCount, ExitProcess, and the console control events.
//
// Control events come from signals. A signal handler only writes the event's number into a
// pipe (write(2) is safe there); a thread of its own reads the pipe and calls the handlers that
// SetConsoleCtrlHandler installed, the last one added first, until one returns TRUE, as Windows
// calls them on a thread it creates for the event:
//   SIGINT -> CTRL_C_EVENT, SIGQUIT -> CTRL_BREAK_EVENT, SIGHUP -> CTRL_CLOSE_EVENT,
//   SIGTERM -> CTRL_SHUTDOWN_EVENT (and a terminal that goes away -> CTRL_CLOSE_EVENT, posted by
//   console_input.cpp).
// When no handler takes Ctrl+C or Ctrl+Break the process ends with kControlCExitCode; after a
// close or shut-down event it ends with kClosedExitCode whatever the handlers answer. Every way
// out (ExitProcess, a normal exit, fatal signals, the events) puts the terminal back first.
#include "process.h"

#include "exit_hooks.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace posix {
namespace {

std::mutex handlerLock;
// In the order added; called from the back. Never destroyed: the control-event thread may still
// read it while a normal exit runs the static destructors.
std::vector<PHANDLER_ROUTINE>& handlers = *new std::vector<PHANDLER_ROUTINE>();
std::atomic<bool> ignoreCtrlC{false};
int eventPipe[2] = {-1, -1};

constinit std::atomic<ExitHook> exitHooks[kExitSteps]{};
constinit std::atomic<SleepHook> sleepHook{nullptr};

void RunExitStep(ExitStep step, bool mayWait) {
    ExitHook hook = exitHooks[static_cast<unsigned>(step)].load();
    if (hook != nullptr) hook(mayWait);
}

// A normal exit (return from main, exit) puts the terminal back.
void RestoreTerminal() {
    RunExitStep(ExitStep::RestoreOutput, true);
    RunExitStep(ExitStep::RestoreInput, true);
}

// ---------------------------------------------------------------------------------------------
// Running the handlers
// ---------------------------------------------------------------------------------------------

bool CallHandlers(DWORD event) {
    if (event == CTRL_C_EVENT && ignoreCtrlC.load()) return true;
    std::vector<PHANDLER_ROUTINE> chain;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        chain = handlers; // a handler may add or remove handlers while it runs
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)(event)) return true;
    }
    return false;
}

void HandleEvent(DWORD event) {
    bool handled = CallHandlers(event);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        if (!handled) ExitProcess(kControlCExitCode);
        return;
    }
    ExitProcess(kClosedExitCode);
}

void ControlThread() {
    for (;;) {
        unsigned char event = 0;
        ssize_t got = read(eventPipe[0], &event, 1);
        if (got == 1) HandleEvent(event);
        if (got < 0 && errno != EINTR) return;
        if (got == 0) return;
    }
}

// ---------------------------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------------------------

struct SignalEvent {
    int signal;
    DWORD event;
};

const SignalEvent kSignalEvents[] = {
    {SIGINT, CTRL_C_EVENT},
    {SIGQUIT, CTRL_BREAK_EVENT},
    {SIGHUP, CTRL_CLOSE_EVENT},
    {SIGTERM, CTRL_SHUTDOWN_EVENT},
};

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnControlSignal(int signal) {
    int savedErrno = errno;
    for (const SignalEvent& entry : kSignalEvents) {
        if (entry.signal == signal) (void)PostControlEvent(entry.event);
    }
    errno = savedErrno;
}

// Puts the terminal back, then lets the signal do what it does by default (the handler was
// installed with SA_RESETHAND).
void OnFatalSignal(int signal) {
    RunExitHooks(false);
    raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Starts the control-event thread with every signal but the fatal ones blocked: they come to
// the program's other threads, so a handler that interrupts this one's work never runs on it.
// (The thread sanitizer, besides, runs a handler only when its thread next calls into the C
// library, which this one, waiting in read, may not do for a long time.)
void StartControlThread() {
    sigset_t signals, before;
    sigfillset(&signals);
    for (int signal : kFatalSignals)
        sigdelset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    std::thread(ControlThread).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void StartOnce() {
    if (pipe(eventPipe) != 0) return;
    for (int fd : eventPipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(eventPipe[1], F_SETFL, O_NONBLOCK); // a signal handler must never block on it
    StartControlThread();
    for (const SignalEvent& entry : kSignalEvents)
        Install(entry.signal, OnControlSignal, SA_RESTART);
    for (int signal : kFatalSignals)
        Install(signal, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
    atexit(RestoreTerminal);
}

} // namespace

void StartControlEvents() {
    static std::once_flag started;
    std::call_once(started, StartOnce);
}

bool PostControlEvent(DWORD event) {
    unsigned char byte = static_cast<unsigned char>(event);
    return eventPipe[1] >= 0 && write(eventPipe[1], &byte, 1) == 1;
}

bool RegisterExitHook(ExitStep step, ExitHook hook) {
    exitHooks[static_cast<unsigned>(step)].store(hook);
    return true;
}

void RunExitHooks(bool mayWait) {
    RunExitStep(ExitStep::PassOnWrites, mayWait);
    RunExitStep(ExitStep::RestoreOutput, mayWait);
    RunExitStep(ExitStep::RestoreInput, mayWait);
}

bool RegisterSleepHook(SleepHook hook) {
    sleepHook.store(hook);
    return true;
}

} // namespace posix

// ---------------------------------------------------------------------------------------------
// Win32 calls
// ---------------------------------------------------------------------------------------------

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
    if (HandlerRoutine == nullptr) {
        posix::ignoreCtrlC.store(Add != FALSE);
        return TRUE;
    }
    posix::StartControlEvents();
    std::lock_guard<std::mutex> guard(posix::handlerLock);
    if (Add) {
        posix::handlers.push_back(HandlerRoutine);
        return TRUE;
    }
    for (auto it = posix::handlers.rbegin(); it != posix::handlers.rend(); ++it) {
        if (*it == HandlerRoutine) {
            posix::handlers.erase(std::next(it).base());
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    if (posix::SleepHook hook = posix::sleepHook.load()) hook();
    timespec left{static_cast<time_t>(dwMilliseconds / 1000),
                  static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Milliseconds of the monotonic clock, wrapping at 2^32 as Windows' count does.
DWORD WINAPI GetTickCount(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds);
}

// Ends the process at once with the code, as Windows does: no atexit functions, no static
// destructors, no stdio flush; only what WriteFile took is passed on and the terminal put back.
void WINAPI ExitProcess(UINT uExitCode) {
    posix::RunExitHooks(true);
    _exit(static_cast<int>(uExitCode & 0xFF));
}
