// The console input buffer (console_input.cpp): what the standard handles' side opens and asks
// of it.
#pragma once

#include "platform/posix/win32_api.h"

namespace posix {

// The console input buffer opened by name ("CONIN$") with the given access. Returns
// INVALID_HANDLE_VALUE with the last error set when the process has no console.
HANDLE OpenConsoleInput(DWORD access);
// The console input buffer's mode, for GetConsoleMode/SetConsoleMode on an input handle.
BOOL GetInputMode(HANDLE input, DWORD* mode);
BOOL SetInputMode(HANDLE input, DWORD mode);
// Puts the terminal's saved settings back (termios of /dev/tty). Safe to call more than once.
void RestoreTerminalInput();

// How an input handle closes, and the terminal's input modes put back on the way out of the
// process (the exit hook; safe in a signal handler when mayWait is false).
BOOL CloseConsoleInputHandle(HANDLE handle);
void RestoreInputAtExit(bool mayWait);

} // namespace posix
