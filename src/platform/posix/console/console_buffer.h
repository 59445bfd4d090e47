// Console screen buffers of the stand-in, shared by the Win32 buffer calls (console_buffer.cpp),
// the standard handles (std_handles/std_handles.cpp) and the terminal renderer
// (terminal/terminal.cpp). Plain records; the process has one console record.
#pragma once

#include "platform/posix/base/handles.h"
#include "platform/posix/win32_api.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace posix {

// One character cell: a UTF-16 code unit and its attribute word, as in CHAR_INFO.
struct Cell {
    WCHAR unit;
    WORD attribute;
};

// The blank a fresh or cleared cell holds.
inline constexpr Cell kBlankCell = {u' ', 7};

// A console screen buffer. Several handles may name the same buffer (the standard output and
// error handles, "CONOUT$"); it lives while a handle names it or while it is the active one.
struct ScreenBuffer {
    SHORT width = 0;
    SHORT height = 0;
    // width * height cells, row after row; the rows form a ring that starts at topRow, so that
    // scrolling the whole buffer up one row moves the start instead of the cells.
    std::vector<Cell> cells;
    int topRow = 0;
    COORD cursor = {0, 0};
    CONSOLE_CURSOR_INFO cursorInfo = {25, TRUE};
    WORD attribute = 7; // the text attribute of SetConsoleTextAttribute
    DWORD mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    SMALL_RECT window = {0, 0, 0, 0}; // the part of the buffer a window shows
    int handleCount = 0;
    // Rows changed since the renderer last drew this buffer (none when top > bottom).
    int changedTop = 0;
    int changedBottom = -1;
    // A Win32 call has changed what the buffer shows (a cell, the cursor, the window, the size)
    // since it was made. Until then a terminal that shows it is left as it was.
    bool changedByCalls = false;
};

// What a screen buffer HANDLE points at.
struct ScreenBufferHandle : HandleHeader {
    ScreenBuffer* buffer = nullptr;
};

// The process's console: there is one when a standard stream is a terminal or AllocConsole
// made one.
struct ConsoleRecord {
    bool present = false;
    // The largest window: the terminal's size, or 80 x 25 for a console without a terminal.
    SHORT windowColumns = 80;
    SHORT windowRows = 25;
    ScreenBuffer* active = nullptr;
    // The buffer made for the terminal; its size follows the terminal's window size.
    ScreenBuffer* terminalBuffer = nullptr;
    // The title SetConsoleTitleW gave; empty stands for the terminal's own title.
    std::u16string title;
};

extern ConsoleRecord TheConsole;

// A new buffer of the given size, blank cells, window as large as the console allows.
ScreenBuffer* NewScreenBuffer(SHORT width, SHORT height);
// A new handle naming the buffer.
HANDLE OpenScreenBufferHandle(ScreenBuffer* buffer);
// The buffer behind a screen buffer handle; nullptr with ERROR_INVALID_HANDLE otherwise.
ScreenBuffer* ScreenBufferOf(HANDLE handle);
// How a screen buffer handle closes: the buffer goes with its last handle unless it is shown.
BOOL CloseScreenBufferHandle(HANDLE handle);
// How WriteFile writes to a screen buffer handle: the bytes as the console's stream output
// (console_stream.cpp).
BOOL WriteScreenBufferHandle(HANDLE handle, const char* bytes, DWORD length, LPDWORD written);
// New size; the content stays at the top-left, cursor and window are kept inside.
bool ResizeScreenBuffer(ScreenBuffer& buffer, SHORT width, SHORT height);
// New size for the buffer a terminal shows, after the terminal's window changed size: as
// ResizeScreenBuffer, except that where the new height cannot hold the rows down to the cursor,
// the rows left out are those at the top, so that the cursor's row and the rows above it (the
// newest output) stay.
bool ResizeScreenBufferKeepingCursorRow(ScreenBuffer& buffer, SHORT width, SHORT height);
// Window no larger than the buffer and the console allow, and inside the buffer.
void FitWindow(ScreenBuffer& buffer);
// Moves the window as little as needed to show the cursor cell.
void ScrollWindowToCursor(ScreenBuffer& buffer);
// Records that rows top..bottom changed, for the renderer.
void MarkRowsChanged(ScreenBuffer& buffer, int top, int bottom);
// The whole buffer up one row, as the console scrolls at its bottom: the top row leaves, the
// new bottom row takes `fill`, and the display is told first (DisplayScrollUp).
void ScrollWholeBufferUp(ScreenBuffer& buffer, Cell fill);

// The cells of a row lie side by side; rows do not (see topRow).
inline Cell* RowAt(ScreenBuffer& buffer, int y) {
    int place = y + buffer.topRow;
    if (place >= buffer.height) place -= buffer.height;
    return buffer.cells.data() + static_cast<size_t>(place) * static_cast<size_t>(buffer.width);
}
inline const Cell* RowAt(const ScreenBuffer& buffer, int y) {
    return RowAt(const_cast<ScreenBuffer&>(buffer), y);
}

inline Cell& CellAt(ScreenBuffer& buffer, int x, int y) {
    return RowAt(buffer, y)[x];
}

// Gives `count` elements from `first` the value `value` by block copies that double each time:
// a row of cells in a few copies rather than element by element.
template <class T> void FillRow(T* first, size_t count, const T& value) {
    if (count == 0) return;
    first[0] = value;
    for (size_t done = 1; done < count;) {
        size_t now = std::min(done, count - done);
        std::memcpy(first + done, first, now * sizeof(T));
        done += now;
    }
}

// Whether the process has a console, found out by the standard handles' side
// (std_handles/std_handles.cpp), whose detector is registered at start; false without one.
void RegisterConsoleDetector(bool (*detect)());
bool ConsoleExists();

} // namespace posix
