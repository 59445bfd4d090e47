// Cell writing: text placed cell by cell at the cursor with the layer's own wrap at the right
// edge and scroll at the bottom, line ends and clearing. Control units go into the cells as
// their glyphs (control_glyphs.h).
#include "console/console_output.h"

#include "console/control_glyphs.h"
#include "base/text_conversion.h"

#include <algorithm>

namespace {

// The most cells written by one WriteConsoleOutputW call; the staging area has one cell more.
constexpr int MaxPieceCells = 255;
CHAR_INFO stagingArea[256];

bool QueryBuffer(CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (!GetConsoleScreenBufferInfo(ConsoleOutput.OutputHandle, info)) return false;
    return info->dwSize.X > 0 && info->dwSize.Y > 0;
}

// Writes units[0..count) into row y from column x, all in one row and at most 255 cells, each
// control unit as its glyph.
void WritePiece(const WCHAR* units, int count, int x, int y, WORD attribute) {
    for (int i = 0; i < count; i++) {
        stagingArea[i].Char.UnicodeChar = CellUnitOf(units[i]);
        stagingArea[i].Attributes = attribute;
    }
    SMALL_RECT target = {static_cast<SHORT>(x), static_cast<SHORT>(y),
                         static_cast<SHORT>(x + count - 1), static_cast<SHORT>(y)};
    WriteConsoleOutputW(ConsoleOutput.OutputHandle, stagingArea,
                        COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &target);
}

} // namespace

void WriteCells(const WCHAR* units, int count) {
    if (count <= 0) return;
    WORD attribute = CellAttribute();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!QueryBuffer(&info)) return; // not a console: nothing can be shown
    int width = info.dwSize.X, height = info.dwSize.Y;
    int x = info.dwCursorPosition.X, y = info.dwCursorPosition.Y;
    if (x < 0 || x >= width || y < 0 || y >= height) return;

    int done = 0;
    while (done < count) {
        if (ConsoleOutput.PendingWrap != 0) {
            // The previous write filled the last cell: the scroll it owes comes now. The
            // position is already column 0 of the last row.
            ConsoleOutput.PendingWrap = 0;
            ScrollUp();
        }
        int piece = std::min({width - x, MaxPieceCells, count - done});
        WritePiece(units + done, piece, x, y, attribute);
        done += piece;
        x += piece;
        if (x == width) {
            x = 0;
            if (y + 1 == height) {
                ConsoleOutput.PendingWrap = 0xFF;
            } else {
                y++;
            }
        }
    }
    // SetCursor clears the flag; a write that ended in the last cell keeps it set.
    uint8_t pendingWrap = ConsoleOutput.PendingWrap;
    SetCursor(x + 1, y + 1);
    ConsoleOutput.PendingWrap = pendingWrap;
}

void PrintText(const Text& text) {
    if (text.empty()) return;
    WideText units = AnsiToWide(text);
    if (units.empty()) return; // nothing converted: counts as an empty text
    WriteCells(units.data(), static_cast<int>(units.size()));
}

void ScrollUp() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!QueryBuffer(&info)) return;
    SMALL_RECT rows = {0, 1, static_cast<SHORT>(info.dwSize.X - 1),
                       static_cast<SHORT>(info.dwSize.Y - 1)};
    CHAR_INFO fill;
    fill.Char.UnicodeChar = u' ';
    fill.Attributes = CellAttribute();
    ScrollConsoleScreenBufferW(ConsoleOutput.OutputHandle, &rows, nullptr, COORD{0, 0}, &fill);
}

void PrintLineEnd() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!QueryBuffer(&info)) return;
    int height = info.dwSize.Y, y = info.dwCursorPosition.Y;
    if (y + 1 != height) {
        SetCursor(1, y + 2);
        return;
    }
    uint8_t pendingWrap = ConsoleOutput.PendingWrap;
    ConsoleOutput.PendingWrap = 0;
    if (pendingWrap != 0) ScrollUp(); // the scroll owed by a write that filled the last cell
    ScrollUp();
    SetCursor(1, height);
}

void ClearScreen() {
    OverrideCursorVisibility(FALSE); // hidden while the screen is cleared
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (QueryBuffer(&info)) {
        // The whole buffer, rows outside the window included: two fills, no cell writes.
        DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD written = 0;
        FillConsoleOutputCharacterA(ConsoleOutput.OutputHandle, ' ', cells, COORD{0, 0}, &written);
        FillConsoleOutputAttribute(ConsoleOutput.OutputHandle, CellAttribute(), cells, COORD{0, 0},
                                   &written);
    }
    SetCursor(1, 1);
    RestoreCursor();
}
