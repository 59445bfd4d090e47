// What the console output side (console_buffer.cpp, terminal.cpp) and the input side
// (console_input.cpp, process.cpp) of the stand-in ask of each other.
#pragma once

#include "win32_api.h"

namespace posix {

// --- output side ----------------------------------------------------------------------------
// Writes the batched frame of the terminal-backed screen buffer to the terminal. Called when
// the program polls the keyboard, sleeps or exits. Does nothing without a terminal.
void FlushTerminalOutput();
// Final frame, cursor shown again and placed below the last drawn row. Safe to call more than
// once, from any thread, and from a signal handler's path to exit (mayWait false: it then never
// waits for the console lock, and writes with write(2) alone). When the console lock cannot be
// had, no cell is drawn and the cursor goes below the terminal's last row.
void RestoreTerminalOutput(bool mayWait = true);
// The terminal's screen may show anything now (the process was stopped, and continued): the
// next frame draws the whole screen again. Safe in a signal handler (sets flags only).
void RequestTerminalRedraw();

// --- input side -----------------------------------------------------------------------------
// The console input buffer opened by name ("CONIN$") with the given access. Returns
// INVALID_HANDLE_VALUE with the last error set when the process has no console.
HANDLE OpenConsoleInput(DWORD access);
// The console input buffer's mode, for GetConsoleMode/SetConsoleMode on an input handle.
BOOL GetInputMode(HANDLE input, DWORD* mode);
BOOL SetInputMode(HANDLE input, DWORD mode);
// Puts the terminal's saved settings back (termios of /dev/tty). Safe to call more than once.
void RestoreTerminalInput();
// True once a console exists: a terminal, or one made by AllocConsole.
bool ConsoleAllocated();

} // namespace posix
