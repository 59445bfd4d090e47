// The console input buffer: one process-wide queue of INPUT_RECORDs, fed by the terminal's
// bytes (through the key decoder) and by WriteConsoleInputW.
//
// "CONIN$" is /dev/tty when the process has a terminal (without a controlling terminal, the
// terminal of a standard descriptor). While at least one such handle is open, the terminal is
// in non-canonical, no-echo mode without flow control (Ctrl+S and Ctrl+Q are keys), without
// the suspend key (Ctrl+Z is a key, as on Windows) and without CR/LF translation; signal keys
// (Ctrl+C -> SIGINT, Ctrl+\ -> SIGQUIT) stay on while the input mode has
// ENABLE_PROCESSED_INPUT, so SetConsoleMode(input, 0) makes Ctrl+C the byte 3. The settings it
// had are saved at the first open and put back at the last close and on every way out of the
// process (RestoreTerminalInput). A terminal whose settings cannot be read or set is no
// keyboard: its keys would come a line at a time, with Enter as LF, and a prompt could never
// be answered. Without a terminal, a console made by AllocConsole has the same queue with
// nothing feeding it but WriteConsoleInputW.
//
// The queue is filled when it is looked at: PeekConsoleInputW and friends read what the
// terminal has sent without waiting, decode it and append the keys; when that leaves the queue
// empty the program is about to wait for a key, and the display is told so (it draws then). An ESC
// with nothing after it is held until the terminal has been quiet for kEscapePause, then it is the
// Esc key. A terminal that goes away (end of file, EIO, hang-up) is a close event: the control
// handlers run and the process ends.
#include "console_input.h"
#include "console_lock.h"
#include "console_buffer.h"
#include "console_display.h"
#include "platform/posix/base/errors.h"
#include "platform/posix/base/handles.h"
#include "internal/key_decoder.h"
#include "platform/posix/process/process.h"
#include "platform/posix/base/syscalls.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace posix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEscapePause = std::chrono::milliseconds(30);
constexpr auto kBlockingPoll = std::chrono::milliseconds(20);

// What CONIN$ hands out.
struct InputHandle : HandleHeader { // kind ConsoleInput
    bool terminal;                  // this open holds the terminal
};

// The console input buffer. Locked by `lock`; the terminal's saved settings are also read on the
// way out of the process, under the lock when it can be had (see RestoreInputAtExit).
struct InputBuffer {
    std::mutex lock;
    std::condition_variable added;
    std::deque<INPUT_RECORD> queue;
    DWORD mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                 ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE |
                 ENABLE_EXTENDED_FLAGS | ENABLE_AUTO_POSITION;
    int terminalUsers = 0;
    std::string pending; // terminal bytes not decoded yet
    Clock::time_point lastByte;
};

InputBuffer& Input() {
    static auto* input = new InputBuffer(); // lives until the process ends
    return *input;
}

// Kept apart from InputBuffer so that the way out of the process can read them without a lock.
// Changed under the input buffer's lock; the settings are saved before terminalSaved is set.
std::atomic<int> terminalFd{-1};
std::atomic<bool> terminalSaved{false};
struct termios savedSettings;
// Set by SIGCONT: while the process was stopped, the shell had the terminal and set its own
// settings (line mode, echo) and drew on the screen.
std::atomic<bool> continued{false}; // atomic: the signal may come on any thread

InputHandle* InputOf(HANDLE handle) {
    InputHandle* input = HandleAs<InputHandle>(handle, HandleKind::ConsoleInput);
    if (input == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return input;
}

// ---------------------------------------------------------------------------------------------
// The terminal's settings
// ---------------------------------------------------------------------------------------------

struct termios RawSettings(const struct termios& saved, DWORD mode) {
    struct termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
    if (mode & ENABLE_PROCESSED_INPUT) {
        raw.c_lflag |= ISIG;
    } else {
        raw.c_lflag &= ~tcflag_t(ISIG);
    }
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    return raw;
}

// False when the terminal's settings could not be set.
bool ApplyMode(DWORD mode) {
    if (terminalFd < 0 || !terminalSaved) return true;
    struct termios raw = RawSettings(savedSettings, mode);
    return sys.tcsetattr(terminalFd, TCSANOW, &raw) == 0;
}

void OnContinue(int) {
    continued = true;
    DisplayRedraw();
}

void InstallContinueHandler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = OnContinue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
}

enum class Terminal { Taken, None, Unusable };

// The process's terminal: its controlling terminal, else (a process started in a session of its
// own, as by setsid) the terminal behind a standard descriptor, whose keys would otherwise
// never reach it. -1 when there is none.
int OpenTerminal() {
    constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC;
    int fd = sys.open("/dev/tty", kFlags, 0);
    for (int standard : {0, 2, 1}) {
        if (fd >= 0) return fd;
        char name[256];
        if (sys.isatty(standard) == 1 && ttyname_r(standard, name, sizeof name) == 0)
            fd = sys.open(name, kFlags, 0);
    }
    return fd;
}

// Opens the terminal for the first user and switches it. None when the process has no
// terminal; Unusable when its settings cannot be read or set.
Terminal TakeTerminal(InputBuffer& input) {
    if (input.terminalUsers > 0) {
        input.terminalUsers++;
        return Terminal::Taken;
    }
    int fd = OpenTerminal();
    if (fd < 0) return Terminal::None;
    if (sys.tcgetattr(fd, &savedSettings) != 0) {
        sys.close(fd);
        return Terminal::Unusable;
    }
    StartControlEvents();
    terminalSaved = true;
    terminalFd = fd;
    if (!ApplyMode(input.mode)) {
        RestoreTerminalInput(); // whatever part of the change was made
        terminalFd = -1;
        terminalSaved = false;
        sys.close(fd);
        return Terminal::Unusable;
    }
    input.terminalUsers = 1;
    input.pending.clear();
    InstallContinueHandler();
    return Terminal::Taken;
}

void ReleaseTerminal(InputBuffer& input) {
    if (input.terminalUsers == 0 || --input.terminalUsers > 0) return;
    RestoreTerminalInput();
    int fd = terminalFd;
    terminalFd = -1;
    terminalSaved = false;
    sys.close(fd);
}

// ---------------------------------------------------------------------------------------------
// Reading the terminal
// ---------------------------------------------------------------------------------------------

enum class Pump { Ok, TerminalGone };

// Reads whatever the terminal has sent, without waiting.
Pump ReadTerminalBytes(InputBuffer& input) {
    for (;;) {
        pollfd ready{terminalFd, POLLIN, 0};
        int count = poll(&ready, 1, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return Pump::Ok;
        if (ready.revents & POLLNVAL) return Pump::TerminalGone;
        if (!(ready.revents & POLLIN)) return Pump::TerminalGone; // POLLHUP or POLLERR alone
        char bytes[256];
        ssize_t got = sys.read(terminalFd, bytes, sizeof bytes);
        if (got > 0) {
            input.pending.append(bytes, static_cast<size_t>(got));
            input.lastByte = Clock::now();
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return Pump::TerminalGone; // end of file or EIO: the terminal is no more
    }
}

void DecodePending(InputBuffer& input) {
    bool paused = Clock::now() - input.lastByte >= kEscapePause;
    while (!input.pending.empty()) {
        DecodedKey key{};
        size_t used = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(input.pending.data());
        if (DecodeKey(bytes, input.pending.size(), paused, &key, &used) ==
            DecodeStatus::NeedMoreBytes) {
            return;
        }
        input.queue.insert(input.queue.end(), key.records, key.records + key.count);
        input.pending.erase(0, used);
    }
}

// The terminal went away: a close event for the control handlers, after which the control
// thread ends the process. This thread waits for that.
[[noreturn]] void TerminalGone() {
    if (!PostControlEvent(CTRL_CLOSE_EVENT)) ExitProcess(kClosedExitCode);
    for (;;)
        pause();
}

// Brings in what the terminal has sent; with no key then waiting, the screen is drawn.
void PumpTerminal() {
    InputBuffer& input = Input();
    Pump result = Pump::Ok;
    bool empty = true;
    {
        std::lock_guard<std::mutex> guard(input.lock);
        if (terminalFd >= 0) {
            if (continued) { // the terminal's settings are the shell's: switch it again
                continued = false;
                (void)ApplyMode(input.mode);
            }
            result = ReadTerminalBytes(input);
            DecodePending(input);
        }
        empty = input.queue.empty();
    }
    if (result == Pump::TerminalGone) TerminalGone();
    if (empty) DisplayKeyWait();
}

// Waits a little for the terminal to send something (or for WriteConsoleInputW).
void WaitForInput(InputBuffer& input) {
    std::unique_lock<std::mutex> guard(input.lock);
    if (!input.queue.empty()) return;
    int fd = terminalFd;
    if (fd < 0) {
        input.added.wait_for(guard, kBlockingPoll);
        return;
    }
    auto wait = kBlockingPoll;
    if (!input.pending.empty()) { // an ESC waiting for its pause to end
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            input.lastByte + kEscapePause - Clock::now());
        wait = std::max(std::chrono::milliseconds(1), std::min(wait, left));
    }
    guard.unlock();
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(wait.count()));
}

// Copies up to `length` records from the front of the queue, removing them when asked.
DWORD TakeRecords(InputBuffer& input, PINPUT_RECORD records, DWORD length, bool remove) {
    DWORD count = 0;
    while (count < length && count < input.queue.size()) {
        records[count] = input.queue[count];
        count++;
    }
    if (remove) input.queue.erase(input.queue.begin(), input.queue.begin() + count);
    return count;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What the rest of the stand-in asks of the input side
// ---------------------------------------------------------------------------------------------

// Access rights are not checked: every open may look, take and write. Without a terminal the
// keyboard is the console's queue alone; a terminal whose settings cannot be had is no keyboard.
HANDLE OpenConsoleInput(DWORD) {
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    Terminal taken = TakeTerminal(input);
    bool terminal = taken == Terminal::Taken;
    if (taken == Terminal::Unusable || (!terminal && !ConsoleExists())) {
        // What Windows gives for CreateFile("CONIN$") in a process without a console.
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    auto* handle = new InputHandle{{HandleKind::ConsoleInput}, terminal};
    return RegisterHandle(handle);
}

BOOL CloseConsoleInputHandle(HANDLE handle) {
    InputHandle* open = InputOf(handle);
    if (open == nullptr) return FALSE;
    UnregisterHandle(handle);
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    if (open->terminal) ReleaseTerminal(input);
    delete open;
    return TRUE;
}

BOOL GetInputMode(HANDLE handle, DWORD* mode) {
    if (InputOf(handle) == nullptr) return FALSE;
    if (mode == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    *mode = input.mode;
    return TRUE;
}

// A mode that the terminal cannot be switched to is refused, and the mode stays as it was.
BOOL SetInputMode(HANDLE handle, DWORD mode) {
    if (InputOf(handle) == nullptr) return FALSE;
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    if (!ApplyMode(mode)) {
        (void)ApplyMode(input.mode); // back to the mode in force
        return FailWith(ERROR_GEN_FAILURE);
    }
    input.mode = mode;
    return TRUE;
}

// On the way out of the process, from any thread or a signal handler: the settings are read
// under the input buffer's lock, which no one holds for long (waits release it), so that a
// terminal taken again meanwhile cannot change them half-way. A signal handler only tries it
// once; without it, the settings saved last are put back all the same.
void RestoreInputAtExit(bool mayWait) {
    if (terminalFd < 0) return; // also: no input buffer yet, none to lock
    std::unique_lock<std::mutex> guard(Input().lock, std::defer_lock);
    (void)TryLockWithin(guard, mayWait ? kExitLockTries : 1);
    RestoreTerminalInput();
}

void RestoreTerminalInput() {
    if (terminalFd >= 0 && terminalSaved) sys.tcsetattr(terminalFd, TCSANOW, &savedSettings);
}

} // namespace posix

// ---------------------------------------------------------------------------------------------
// Win32 calls
// ---------------------------------------------------------------------------------------------

using posix::Input;
using posix::InputBuffer;
using posix::InputOf;

BOOL WINAPI PeekConsoleInputW(HANDLE hConsoleInput, PINPUT_RECORD lpBuffer, DWORD nLength,
                              LPDWORD lpNumberOfEventsRead) {
    if (InputOf(hConsoleInput) == nullptr) return FALSE;
    if (lpNumberOfEventsRead == nullptr || (lpBuffer == nullptr && nLength > 0)) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    posix::PumpTerminal();
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    *lpNumberOfEventsRead = posix::TakeRecords(input, lpBuffer, nLength, false);
    return TRUE;
}

// Waits, as Windows does, until there is at least one record.
BOOL WINAPI ReadConsoleInputW(HANDLE hConsoleInput, PINPUT_RECORD lpBuffer, DWORD nLength,
                              LPDWORD lpNumberOfEventsRead) {
    if (InputOf(hConsoleInput) == nullptr) return FALSE;
    if (lpNumberOfEventsRead == nullptr || (lpBuffer == nullptr && nLength > 0)) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    InputBuffer& input = Input();
    for (;;) {
        posix::PumpTerminal();
        {
            std::lock_guard<std::mutex> guard(input.lock);
            if (!input.queue.empty() || nLength == 0) {
                *lpNumberOfEventsRead = posix::TakeRecords(input, lpBuffer, nLength, true);
                return TRUE;
            }
        }
        posix::WaitForInput(input);
    }
}

BOOL WINAPI WriteConsoleInputW(HANDLE hConsoleInput, const INPUT_RECORD* lpBuffer, DWORD nLength,
                               LPDWORD lpNumberOfEventsWritten) {
    if (InputOf(hConsoleInput) == nullptr) return FALSE;
    if (lpNumberOfEventsWritten == nullptr || (lpBuffer == nullptr && nLength > 0)) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    InputBuffer& input = Input();
    {
        std::lock_guard<std::mutex> guard(input.lock);
        input.queue.insert(input.queue.end(), lpBuffer, lpBuffer + nLength);
    }
    input.added.notify_all();
    *lpNumberOfEventsWritten = nLength;
    return TRUE;
}

BOOL WINAPI GetNumberOfConsoleInputEvents(HANDLE hConsoleInput, LPDWORD lpcNumberOfEvents) {
    if (InputOf(hConsoleInput) == nullptr) return FALSE;
    if (lpcNumberOfEvents == nullptr) return posix::FailWith(ERROR_INVALID_PARAMETER);
    posix::PumpTerminal();
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    *lpcNumberOfEvents = static_cast<DWORD>(input.queue.size());
    return TRUE;
}

BOOL WINAPI FlushConsoleInputBuffer(HANDLE hConsoleInput) {
    if (InputOf(hConsoleInput) == nullptr) return FALSE;
    posix::PumpTerminal();
    InputBuffer& input = Input();
    std::lock_guard<std::mutex> guard(input.lock);
    input.queue.clear();
    input.pending.clear();
    return TRUE;
}
