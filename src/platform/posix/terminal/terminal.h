// The renderer that mirrors the console's active screen buffer onto a terminal (terminal.cpp).
#pragma once

#include "platform/posix/console/console_buffer.h"
#include "platform/posix/win32_api.h"

#include <string>

namespace posix {

// Makes the terminal on `fd` the console: a screen buffer of the terminal's window size, drawn
// onto `fd` in UTF-8 where the ANSI code page is UTF-8, else in ASCII. Installs the SIGWINCH
// handler. Returns the buffer, which becomes the active one.
ScreenBuffer* StartTerminalConsole(int fd);

// Re-reads the terminal's size after a SIGWINCH and resizes the terminal's buffer (the rows down
// to the cursor kept). Cheap when no SIGWINCH arrived; called at the start of every console call.
void SyncTerminalSize();

// Called just before `buffer` moves up by one whole row (rows 1..h-1 to row 0, the new bottom
// row taking `fill`). When the buffer is the one on the terminal and fills it, draws the rows
// that changed, scrolls the terminal itself so that the top row goes to its scrollback, and
// returns true: only the new bottom row is then left to draw. Returns false when the scroll has
// to be drawn as changed cells.
bool RenderScrollUp(ScreenBuffer& buffer, Cell fill);

// Makes the terminal on `fd`, of the given size, the console: as StartTerminalConsole, with the
// size given rather than queried (the descriptor may be a pipe), and the terminal's character
// set given (`utf8` false: it is sent ASCII only) rather than taken from the ANSI code page.
ScreenBuffer* AttachTerminal(int fd, int rows, int columns, bool utf8);

// Text written to `buffer` as a stream (WriteFile) while no frame has taken the terminal's
// screen and no call has changed what `buffer`, the terminal's, shows: the text goes to the
// terminal at its own cursor, below what it shows, and true is returned. False otherwise: the
// text is then the buffer's to take.
bool WriteStreamBeforeScreenTaken(ScreenBuffer& buffer, const std::u16string& text);

// A console call ends (under the console lock): a frame when the last one is at least the
// frame interval old.
void FrameWhenDue();
// Draws a frame now: brings the terminal up to date with the active screen buffer, its cursor
// and the title. The console calls it when the program finds no key waiting (terminal.cpp says
// when else frames are drawn). Does nothing without a terminal.
void FlushTerminalOutput();
// Final frame, cursor shown again and placed below the last drawn row. Safe to call more than
// once, from any thread, and from a signal handler's path to exit (mayWait false: it then never
// waits for the console lock, and writes with write(2) alone). When the console lock cannot be
// had, no cell is drawn and the cursor goes below the terminal's last row.
void RestoreTerminalOutput(bool mayWait = true);
// The terminal's screen may show anything now (the process was stopped, and continued): the
// next frame draws the whole screen again. Safe in a signal handler (sets flags only).
void RequestTerminalRedraw();

} // namespace posix
