// The cell writer on an off-screen buffer of random size, from a random cursor cell, over a
// random sequence of writes, line ends, steps back, cursor moves and clears. After every step
// the buffer's cells, the cursor and PendingWrap must be those of a model of the writing rules:
// units go into cells one by one, each control unit as the console's glyph for it (C0 as code
// page 437 shows them, NUL a blank, DEL a house, C1 and the characters that reorder text '?');
// at the right edge the writing goes on at column 0 of the next
// row; a write that ends in the buffer's last cell leaves the cursor at column 0 of the last
// row with PendingWrap set, and the scroll it owes is made by the next write (one scroll) or
// line end (two scrolls). The cursor never leaves the buffer.
#include "console/console_output.h"
#include "platform/posix/wiring/wiring.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The unit a cell shows for a unit written.
WCHAR Shown(WCHAR unit) {
    static const std::u16string c0 = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    if (unit < 0x20) return c0[unit];
    if (unit == 0x7F) return u'⌂';
    bool reorders = unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
                    (unit >= 0x2066 && unit <= 0x2069);
    if ((unit >= 0x80 && unit <= 0x9F) || reorders) return u'?';
    return unit;
}

struct Model {
    int width = 1, height = 1;
    int x = 0, y = 0;
    bool pending = false;
    std::vector<WCHAR> cells;

    WCHAR& At(int column, int row) { return cells[static_cast<size_t>(row * width + column)]; }

    void ScrollUp() {
        if (height < 2) return; // no rows below the top one to move up
        cells.erase(cells.begin(), cells.begin() + width);
        cells.insert(cells.end(), static_cast<size_t>(width), u' ');
    }
    void Write(const std::vector<WCHAR>& units) {
        for (WCHAR unit : units) {
            if (pending) {
                pending = false;
                ScrollUp();
            }
            At(x, y) = Shown(unit);
            if (++x < width) continue;
            x = 0;
            if (y + 1 == height) {
                pending = true;
            } else {
                y++;
            }
        }
    }
    void SetCursor(int column, int row) { // 1-based, as the operation takes them
        if (column < 1 || column > width) column = x + 1;
        if (row < 1 || row > height) row = y + 1;
        x = column - 1;
        y = row - 1;
        pending = false;
    }
    void LineEnd() {
        if (y + 1 != height) {
            SetCursor(1, y + 2);
            return;
        }
        if (pending) ScrollUp();
        ScrollUp();
        SetCursor(1, height);
    }
    void Back() {
        if (pending) {
            SetCursor(width, height);
        } else if (x > 0) {
            SetCursor(x, y + 1);
        } else {
            SetCursor(width, y);
        }
    }
    void Clear() {
        std::fill(cells.begin(), cells.end(), u' ');
        SetCursor(1, 1);
    }
};

HANDLE MakeBuffer(SHORT width, SHORT height) {
    HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    Check(buffer != INVALID_HANDLE_VALUE);
    SMALL_RECT window = {0, 0, 0, 0}; // a buffer may not be smaller than its window
    Check(SetConsoleWindowInfo(buffer, TRUE, &window));
    Check(SetConsoleScreenBufferSize(buffer, COORD{width, height}));
    return buffer;
}

void Compare(HANDLE buffer, const Model& model) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    Check(GetConsoleScreenBufferInfo(buffer, &info));
    Check(info.dwCursorPosition.X >= 0 && info.dwCursorPosition.X < model.width);
    Check(info.dwCursorPosition.Y >= 0 && info.dwCursorPosition.Y < model.height);
    Check(info.dwCursorPosition.X == model.x && info.dwCursorPosition.Y == model.y);
    Check(ConsoleOutput.PendingWrap == (model.pending ? 0xFF : 0));
    if (model.pending) Check(model.x == 0 && model.y + 1 == model.height);
    std::vector<CHAR_INFO> cells(model.cells.size());
    SMALL_RECT region = {0, 0, static_cast<SHORT>(model.width - 1),
                         static_cast<SHORT>(model.height - 1)};
    Check(
        ReadConsoleOutputW(buffer, cells.data(),
                           COORD{static_cast<SHORT>(model.width), static_cast<SHORT>(model.height)},
                           COORD{0, 0}, &region));
    for (size_t i = 0; i < cells.size(); i++)
        Check(cells[i].Char.UnicodeChar == model.cells[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool consoleMade = (posix::WireStandIn(), AllocConsole()) || true;
    (void)consoleMade;
    FuzzedDataProvider input(data, size);
    Model model;
    model.width = input.ConsumeIntegralInRange(1, 300);
    model.height = input.ConsumeIntegralInRange(1, 40);
    model.cells.assign(static_cast<size_t>(model.width * model.height), u' ');
    HANDLE buffer = MakeBuffer(static_cast<SHORT>(model.width), static_cast<SHORT>(model.height));
    ConsoleOutput = ConsoleOutputState{};
    ConsoleOutput.OutputHandle = buffer;
    model.x = input.ConsumeIntegralInRange(0, model.width - 1);
    model.y = input.ConsumeIntegralInRange(0, model.height - 1);
    SetConsoleCursorPosition(buffer,
                             COORD{static_cast<SHORT>(model.x), static_cast<SHORT>(model.y)});
    // Blanks are written by the steps; the model starts from the blank buffer a new one has.
    Compare(buffer, model);

    for (int step = 0; step < 64 && input.remaining_bytes() > 0; step++) {
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0: { // a text of any units, control units and surrogates included
            std::vector<WCHAR> units(input.ConsumeIntegralInRange<size_t>(0, 700));
            for (WCHAR& unit : units)
                unit = input.ConsumeIntegral<WCHAR>();
            WriteCells(units.data(), static_cast<int>(units.size()));
            model.Write(units);
            break;
        }
        case 1:
            PrintLineEnd();
            model.LineEnd();
            break;
        case 2: { // erasing the last typed character
            static const WCHAR blank = u' ';
            CursorBack();
            model.Back();
            Compare(buffer, model);
            WriteCells(&blank, 1);
            model.Write({blank});
            Compare(buffer, model);
            CursorBack();
            model.Back();
            break;
        }
        case 3:
            ClearScreen();
            model.Clear();
            break;
        case 4: {
            int column = input.ConsumeIntegralInRange(-2, model.width + 2);
            int row = input.ConsumeIntegralInRange(-2, model.height + 2);
            SetCursor(column, row);
            model.SetCursor(column, row);
            break;
        }
        default:
            ScrollUp();
            model.ScrollUp();
            break;
        }
        Compare(buffer, model);
    }
    CloseHandle(buffer);
    return 0;
}
