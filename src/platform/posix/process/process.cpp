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
// close or shut-down event it ends with kClosedExitCode whatever the handlers answer. Where the
// control-event thread cannot be started, no handler can be asked: Ctrl+C and Ctrl+Break are
// lost, as on Windows when the console cannot start the thread for an event, and a close or
// shut-down still ends the process.
//
// Every way out (ExitProcess, a normal exit, the events, faults, and every other signal whose
// default action ends the process) puts the terminal back first. Such a signal then ends the
// process as it would have without the program, so that whoever waits for it sees the signal.
#include "process.h"

#include "exit_hooks.h"
#include "platform/posix/base/syscalls.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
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

void* ControlThread(void*) {
    for (;;) {
        unsigned char event = 0;
        ssize_t got = read(eventPipe[0], &event, 1);
        if (got == 1) HandleEvent(event);
        if (got < 0 && errno != EINTR) return nullptr;
        if (got == 0) return nullptr;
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

// Faults: they come to the thread that caused them, the control-event thread included.
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The other signals whose default action ends the process (a full file size limit, a CPU time
// limit, timers, the user signals, a pipe without a reader, power failure); the real-time
// signals are added to them where there are any.
const int kEndingSignals[] = {
    SIGPIPE,   SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#if defined(__linux__)
    SIGIO, // elsewhere SIGIO is discarded by default
#endif
};

// Puts the terminal back, then lets the signal do what it does by default (the handler was
// installed with SA_RESETHAND, and SA_NODEFER lets it come again at once). Where the raised
// signal is held back until the handler returns (as the thread sanitizer holds signals), the
// interrupted code gets its errno back.
void OnEndingSignal(int signal) {
    int savedErrno = errno;
    RunExitHooks(false);
    raise(signal);
    errno = savedErrno;
}

// Without the control-event thread, from the signal handler: Ctrl+C and Ctrl+Break are lost, a
// close or shut-down ends the process as the control-event thread would.
void HandleWithoutControlThread(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return;
    RunExitHooks(false);
    _exit(kClosedExitCode);
}

void OnControlSignal(int signal) {
    int savedErrno = errno;
    for (const SignalEvent& entry : kSignalEvents) {
        if (entry.signal == signal && !PostControlEvent(entry.event))
            HandleWithoutControlThread(entry.event);
    }
    errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// A signal that the process was started with ignored stays ignored: it would end nothing.
void InstallUnlessIgnored(int signal, void (*handler)(int), int flags) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    Install(signal, handler, flags);
}

void InstallEndingSignals() {
    constexpr int kFlags = SA_RESETHAND | SA_NODEFER;
    for (int signal : kFatalSignals)
        Install(signal, OnEndingSignal, kFlags);
    for (int signal : kEndingSignals)
        InstallUnlessIgnored(signal, OnEndingSignal, kFlags);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++)
        InstallUnlessIgnored(signal, OnEndingSignal, kFlags);
#endif
}

// Starts the control-event thread with every signal but the fatal ones blocked: they come to
// the program's other threads, so a handler that interrupts this one's work never runs on it.
// (The thread sanitizer, besides, runs a handler only when its thread next calls into the C
// library, which this one, waiting in read, may not do for a long time.)
bool StartControlThread() {
    sigset_t signals, before;
    sigfillset(&signals);
    for (int signal : kFatalSignals)
        sigdelset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    pthread_t thread;
    bool started = sys.start_thread(&thread, ControlThread, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started) pthread_detach(thread);
    return started;
}

// The pipe and the thread that reads it; without the thread there is no pipe, so that
// PostControlEvent says so.
void StartEventPipe() {
    if (pipe(eventPipe) != 0) {
        eventPipe[0] = eventPipe[1] = -1;
        return;
    }
    for (int fd : eventPipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(eventPipe[1], F_SETFL, O_NONBLOCK); // a signal handler must never block on it
    if (StartControlThread()) return;
    for (int& fd : eventPipe) {
        close(fd);
        fd = -1;
    }
}

void StartOnce() {
    StartEventPipe();
    for (const SignalEvent& entry : kSignalEvents)
        Install(entry.signal, OnControlSignal, SA_RESTART);
    InstallEndingSignals();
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

void RegisterExitHook(ExitStep step, ExitHook hook) {
    exitHooks[static_cast<unsigned>(step)].store(hook);
}

void RunExitHooks(bool mayWait) {
    RunExitStep(ExitStep::PassOnWrites, mayWait);
    RunExitStep(ExitStep::RestoreOutput, mayWait);
    RunExitStep(ExitStep::RestoreInput, mayWait);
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
