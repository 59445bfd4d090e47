// The process's console and its standard handles.
//
// A process has a console when standard output or standard error is a terminal (the terminal
// then shows the console's screen buffer), when standard input is one, or once AllocConsole has
// made one without a terminal. A standard handle is a console handle exactly when its
// descriptor is a terminal: the screen buffer for descriptors 1 and 2 (one buffer behind both),
// the console input buffer for descriptor 0. Any other descriptor becomes a file handle.
#include "std_handles.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/handles.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/console/console_buffer.h"
#include "platform/posix/console/console_input.h"
#include "platform/posix/console/console_lock.h"
#include "platform/posix/files/files.h"
#include "platform/posix/terminal/terminal.h"

#include <cctype>

namespace posix {
namespace {

struct StandardHandles {
    bool ready[3] = {};          // the slot holds what its descriptor gave, or what was set
    HANDLE slots[3] = {};        // input, output, error
    HANDLE byDescriptor[3] = {}; // what StandardHandleFor made for descriptors 0..2
    bool detected = false;       // the terminals behind the descriptors have been looked at
};

StandardHandles standard;

bool IsTerminal(int fd) {
    return sys.isatty(fd) == 1;
}

// A console without a terminal: one 80 x 25 screen buffer, nothing drawn.
void MakeConsoleWithoutTerminal() {
    TheConsole.present = true;
    TheConsole.windowColumns = 80;
    TheConsole.windowRows = 25;
    TheConsole.active = NewScreenBuffer(80, 25);
}

// Looks once at the terminals behind the std streams. The terminal of standard output (else
// of standard error) shows the console's screen buffer.
void DetectTerminalConsole() {
    if (standard.detected) return;
    standard.detected = true;
    if (TheConsole.present) return;
    for (int fd : {1, 2}) {
        if (IsTerminal(fd)) {
            StartTerminalConsole(fd);
            return;
        }
    }
    if (IsTerminal(0)) MakeConsoleWithoutTerminal();
}

} // namespace

bool ConsoleAllocated() {
    DetectTerminalConsole();
    return TheConsole.present;
}

namespace {

// The std streams: console handles when the descriptor is a terminal, file handles otherwise.
// Set up once, on first use.
HANDLE StandardHandleFor(int fd) {
    DetectTerminalConsole();
    if (fd < 0 || fd > 2) return WrapDescriptor(fd);
    HANDLE& made = standard.byDescriptor[fd];
    if (made != nullptr) return made;
    if (fd != 0 && IsTerminal(fd) && TheConsole.terminalBuffer != nullptr) {
        made = OpenScreenBufferHandle(TheConsole.terminalBuffer);
    } else if (fd == 0 && IsTerminal(0)) {
        made = OpenConsoleInput(GENERIC_READ | GENERIC_WRITE);
    } else {
        made = WrapDescriptor(fd);
    }
    return made;
}

int SlotOf(DWORD stdHandle) {
    if (stdHandle == STD_INPUT_HANDLE) return 0;
    if (stdHandle == STD_OUTPUT_HANDLE) return 1;
    if (stdHandle == STD_ERROR_HANDLE) return 2;
    return -1;
}

// A slot is filled when it is first asked for, so that asking for standard output does not open
// the console's input (which would switch the terminal to key-by-key input).
HANDLE& StandardSlot(int slot) {
    if (!standard.ready[slot]) {
        standard.ready[slot] = true;
        standard.slots[slot] = StandardHandleFor(slot);
    }
    return standard.slots[slot];
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

// The output modes a screen buffer accepts.
constexpr DWORD kOutputModes = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                               ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN |
                               ENABLE_LVB_GRID_WORLDWIDE;

} // namespace

HANDLE OpenConsoleDevice(const char* device, DWORD access) {
    ConsoleLock lock;
    if (SameNameIgnoringCase(device, "CONIN$")) return OpenConsoleInput(access);
    if (!SameNameIgnoringCase(device, "CONOUT$")) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!ConsoleAllocated() || TheConsole.active == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    SyncTerminalSize();
    return OpenScreenBufferHandle(TheConsole.active);
}

} // namespace posix

// ---------------------------------------------------------------------------------------------
// Win32 calls
// ---------------------------------------------------------------------------------------------

BOOL WINAPI AllocConsole(void) {
    posix::ConsoleLock lock;
    if (posix::ConsoleAllocated()) return posix::FailWith(ERROR_ACCESS_DENIED);
    for (int slot = 0; slot < 3; ++slot)
        posix::StandardSlot(slot); // the descriptors' handles first, as they were
    posix::MakeConsoleWithoutTerminal();
    posix::standard.slots[0] = posix::OpenConsoleInput(GENERIC_READ | GENERIC_WRITE);
    posix::standard.slots[1] = posix::OpenScreenBufferHandle(posix::TheConsole.active);
    posix::standard.slots[2] = posix::OpenScreenBufferHandle(posix::TheConsole.active);
    return TRUE;
}

HANDLE WINAPI GetStdHandle(DWORD nStdHandle) {
    posix::ConsoleLock lock;
    int slot = posix::SlotOf(nStdHandle);
    if (slot < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    return posix::StandardSlot(slot);
}

BOOL WINAPI SetStdHandle(DWORD nStdHandle, HANDLE hHandle) {
    posix::ConsoleLock lock;
    int slot = posix::SlotOf(nStdHandle);
    if (slot < 0) return posix::FailWith(ERROR_INVALID_HANDLE);
    posix::standard.ready[slot] = true;
    posix::standard.slots[slot] = hHandle;
    return TRUE;
}

BOOL WINAPI GetConsoleMode(HANDLE hConsoleHandle, LPDWORD lpMode) {
    posix::ConsoleLock lock;
    posix::HandleKind kind;
    if (!posix::HandleKindOf(hConsoleHandle, &kind)) return posix::FailWith(ERROR_INVALID_HANDLE);
    if (kind == posix::HandleKind::ConsoleInput) return posix::GetInputMode(hConsoleHandle, lpMode);
    if (kind != posix::HandleKind::ScreenBuffer) return posix::FailWith(ERROR_INVALID_HANDLE);
    posix::ScreenBuffer* buffer = posix::ScreenBufferOf(hConsoleHandle);
    if (lpMode == nullptr) return posix::FailWith(ERROR_INVALID_PARAMETER);
    *lpMode = buffer->mode;
    return TRUE;
}

BOOL WINAPI SetConsoleMode(HANDLE hConsoleHandle, DWORD dwMode) {
    posix::ConsoleLock lock;
    posix::HandleKind kind;
    if (!posix::HandleKindOf(hConsoleHandle, &kind)) return posix::FailWith(ERROR_INVALID_HANDLE);
    if (kind == posix::HandleKind::ConsoleInput) return posix::SetInputMode(hConsoleHandle, dwMode);
    if (kind != posix::HandleKind::ScreenBuffer) return posix::FailWith(ERROR_INVALID_HANDLE);
    if ((dwMode & ~posix::kOutputModes) != 0) return posix::FailWith(ERROR_INVALID_PARAMETER);
    posix::ScreenBufferOf(hConsoleHandle)->mode = dwMode;
    return TRUE;
}
