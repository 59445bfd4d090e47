// The display that shows the console (console_display.cpp): what the console model tells it.
#pragma once

#include "console_buffer.h"

#include <string>

namespace posix {

// What the console model tells the display that shows it, so that the model calls no renderer:
// the renderer's (terminal/terminal.cpp) is registered when the stand-in is wired. Without one the
// console has no terminal: nothing to resize, scrolls drawn as changed cells, nothing to draw.
// When the display draws is its own rule (terminal.cpp); the model only says where it may.
struct ConsoleDisplay {
    void (*syncSize)(); // before each console call: a new terminal size, if any
    // Before the whole buffer moves up one row, the row that comes in taking `fill`; true when
    // the display did the scroll itself.
    bool (*scrollUp)(ScreenBuffer& buffer, Cell fill);
    void (*afterCall)(); // a console call ends (the console lock is still held)
    void (*keyWait)();   // the program found no key waiting: it is about to wait for one
    void (*redraw)();    // the screen may show anything; safe in a signal handler
    // Text written to `buffer` as a stream (WriteFile): true when the display wrote it itself,
    // where the terminal's cursor stands, because the console has not taken its screen yet.
    bool (*writeStream)(ScreenBuffer& buffer, const std::u16string& text);
};
void RegisterConsoleDisplay(const ConsoleDisplay& display);
void DisplaySyncSize();
bool DisplayScrollUp(ScreenBuffer& buffer, Cell fill);
void DisplayAfterCall();
void DisplayKeyWait();
void DisplayRedraw();
bool DisplayWriteStream(ScreenBuffer& buffer, const std::u16string& text);

} // namespace posix
