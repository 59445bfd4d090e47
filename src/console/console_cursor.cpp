// The cursor: placing it (1-based, out-of-buffer values keep the current column or row),
// stepping back one cell, and hiding or showing it against the shape the program wants.
#include "console/console_output.h"

void SetCursor(int32_t column, int32_t row) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(ConsoleOutput.OutputHandle, &info)) {
        if (column < 1 || column > info.dwSize.X) column = info.dwCursorPosition.X + 1;
        if (row < 1 || row > info.dwSize.Y) row = info.dwCursorPosition.Y + 1;
        SetConsoleCursorPosition(ConsoleOutput.OutputHandle, COORD{static_cast<SHORT>(column - 1),
                                                                   static_cast<SHORT>(row - 1)});
    }
    ConsoleOutput.PendingWrap = 0;
}

void CursorBack() {
    uint8_t pendingWrap = ConsoleOutput.PendingWrap;
    ConsoleOutput.PendingWrap = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(ConsoleOutput.OutputHandle, &info)) return;
    if (pendingWrap != 0) {
        // The last write ended in the buffer's last cell; the cursor is shown at column 0 of
        // the last row, but the cell before it is that last cell.
        SetCursor(info.dwSize.X, info.dwSize.Y);
        return;
    }
    int x = info.dwCursorPosition.X, y = info.dwCursorPosition.Y;
    if (x > 0) {
        SetCursor(x, y + 1);
    } else {
        SetCursor(info.dwSize.X, y); // last column of the row above (row 0 keeps the row)
    }
}

void OverrideCursorVisibility(BOOL visible) {
    if (ConsoleOutput.CursorShape.bVisible == visible) return;
    CONSOLE_CURSOR_INFO shape = {ConsoleOutput.CursorShape.dwSize, visible};
    SetConsoleCursorInfo(ConsoleOutput.OutputHandle, &shape);
    ConsoleOutput.CursorOverridden = 1;
}

void RestoreCursor() {
    if (ConsoleOutput.CursorOverridden == 0) return;
    SetConsoleCursorInfo(ConsoleOutput.OutputHandle, &ConsoleOutput.CursorShape);
    ConsoleOutput.CursorOverridden = 0;
}
