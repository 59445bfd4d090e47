// The console's title: GetConsoleTitleW and SetConsoleTitleW.
//
// The title is part of the console record; the renderer shows it as the terminal's title with
// its next frame (terminal/terminal.cpp). The stand-in
// cannot read the title a terminal had before (terminals do not report it), so a console starts
// with the empty title, and the empty title gives the terminal its own title back: a program that
// puts back the title it found leaves the terminal as it was.
#include "console_buffer.h"
#include "console_lock.h"
#include "platform/posix/base/errors.h"

// The title, cut to fit: at most nSize - 1 units and a terminating zero. Returns the units
// copied; 0 with ERROR_SUCCESS for the empty title.
DWORD WINAPI GetConsoleTitleW(LPWSTR lpConsoleTitle, DWORD nSize) {
    using namespace posix;
    ConsoleLock lock;
    if (!ConsoleExists()) return FailWith(ERROR_INVALID_HANDLE);
    if (lpConsoleTitle == nullptr || nSize == 0) return FailWith(ERROR_INVALID_PARAMETER);
    size_t count = TheConsole.title.copy(lpConsoleTitle, nSize - 1);
    lpConsoleTitle[count] = u'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(count);
}

BOOL WINAPI SetConsoleTitleW(LPCWSTR lpConsoleTitle) {
    using namespace posix;
    ConsoleLock lock;
    if (!ConsoleExists()) return FailWith(ERROR_INVALID_HANDLE);
    if (lpConsoleTitle == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    TheConsole.title = lpConsoleTitle;
    return TRUE;
}
