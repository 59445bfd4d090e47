// Console screen buffers as in-memory cell grids, with the Win32 calls that read and change them.
//
// Each call behaves as the Windows console documents it: rectangles are clipped to the buffer
// (and to the source array, or to the clip rectangle), the rectangle actually used is handed
// back, nothing written is interpreted, and writes never move the cursor. A handle of another
// kind fails with ERROR_INVALID_HANDLE. The buffer that a terminal shows is drawn from these
// cells by terminal/terminal.cpp, which learns of changed rows through MarkRowsChanged.
//
// Each call holds the console lock (console_lock.h) while it looks at or changes a buffer, so
// that the final frame drawn on the way out of the process, from another thread, sees whole
// calls only.
#include "console_buffer.h"
#include "console_display.h"
#include "console_lock.h"
#include "platform/posix/base/errors.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace posix {
namespace {
using ConsoleDetector = bool (*)();
constinit ConsoleDetector consoleDetector = nullptr;
} // namespace

void RegisterConsoleDetector(bool (*detect)()) {
    consoleDetector = detect;
}

bool ConsoleExists() {
    return consoleDetector != nullptr && consoleDetector();
}

ConsoleRecord TheConsole;

// ---------------------------------------------------------------------------------------------
// Rectangles (inclusive, as SMALL_RECT)
// ---------------------------------------------------------------------------------------------

namespace {

struct Rect {
    int left, top, right, bottom;
};

Rect FromSmallRect(const SMALL_RECT& r) {
    return {r.Left, r.Top, r.Right, r.Bottom};
}

SMALL_RECT ToSmallRect(const Rect& r) {
    return {static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
            static_cast<SHORT>(r.bottom)};
}

bool IsEmpty(const Rect& r) {
    return r.left > r.right || r.top > r.bottom;
}

Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool Contains(const Rect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

Rect WholeBuffer(const ScreenBuffer& buffer) {
    return {0, 0, buffer.width - 1, buffer.height - 1};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Buffer records
// ---------------------------------------------------------------------------------------------

ScreenBuffer* NewScreenBuffer(SHORT width, SHORT height) {
    auto* buffer = new ScreenBuffer();
    buffer->width = width;
    buffer->height = height;
    buffer->cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kBlankCell);
    buffer->window = {0, 0, static_cast<SHORT>(std::min(width, TheConsole.windowColumns) - 1),
                      static_cast<SHORT>(std::min(height, TheConsole.windowRows) - 1)};
    MarkRowsChanged(*buffer, 0, height - 1);
    return buffer;
}

HANDLE OpenScreenBufferHandle(ScreenBuffer* buffer) {
    auto* record = new ScreenBufferHandle();
    record->kind = HandleKind::ScreenBuffer;
    record->buffer = buffer;
    ++buffer->handleCount;
    return RegisterHandle(record);
}

ScreenBuffer* ScreenBufferOf(HANDLE handle) {
    DisplaySyncSize();
    auto* record = HandleAs<ScreenBufferHandle>(handle, HandleKind::ScreenBuffer);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return record->buffer;
}

void MarkRowsChanged(ScreenBuffer& buffer, int top, int bottom) {
    if (top > bottom) return;
    if (buffer.changedTop > buffer.changedBottom) {
        buffer.changedTop = top;
        buffer.changedBottom = bottom;
        return;
    }
    buffer.changedTop = std::min(buffer.changedTop, top);
    buffer.changedBottom = std::max(buffer.changedBottom, bottom);
}

void ScrollWholeBufferUp(ScreenBuffer& buffer, Cell fill) {
    bool drawnAsScroll = DisplayScrollUp(buffer, fill);
    // The top row leaves the ring of rows and comes back as the bottom row, filled.
    Cell* leaving = RowAt(buffer, 0);
    buffer.topRow = buffer.topRow + 1 == buffer.height ? 0 : buffer.topRow + 1;
    FillRow(leaving, static_cast<size_t>(buffer.width), fill);
    MarkRowsChanged(buffer, drawnAsScroll ? buffer.height - 1 : 0, buffer.height - 1);
}

void FitWindow(ScreenBuffer& buffer) {
    int columns = std::min<int>(
        {buffer.window.Right - buffer.window.Left + 1, buffer.width, TheConsole.windowColumns});
    int rows = std::min<int>(
        {buffer.window.Bottom - buffer.window.Top + 1, buffer.height, TheConsole.windowRows});
    int left = std::clamp<int>(buffer.window.Left, 0, buffer.width - columns);
    int top = std::clamp<int>(buffer.window.Top, 0, buffer.height - rows);
    buffer.window = ToSmallRect({left, top, left + columns - 1, top + rows - 1});
}

void ScrollWindowToCursor(ScreenBuffer& buffer) {
    Rect window = FromSmallRect(buffer.window);
    int columns = window.right - window.left + 1;
    int rows = window.bottom - window.top + 1;
    if (buffer.cursor.X < window.left)
        window.left = std::min<int>(buffer.cursor.X, buffer.width - columns);
    if (buffer.cursor.X > window.right) window.left = buffer.cursor.X - columns + 1;
    if (buffer.cursor.Y < window.top)
        window.top = std::min<int>(buffer.cursor.Y, buffer.height - rows);
    if (buffer.cursor.Y > window.bottom) window.top = buffer.cursor.Y - rows + 1;
    window.right = window.left + columns - 1;
    window.bottom = window.top + rows - 1;
    buffer.window = ToSmallRect(window);
}

namespace {

// New size, with row `firstRow` of the old cells as the new top row.
void ResizeFrom(ScreenBuffer& buffer, SHORT width, SHORT height, int firstRow) {
    std::vector<Cell> cells(static_cast<size_t>(width) * static_cast<size_t>(height),
                            Cell{u' ', buffer.attribute});
    int rows = std::min<int>(height, buffer.height - firstRow);
    size_t columns = static_cast<size_t>(std::min(width, buffer.width));
    for (int y = 0; y < rows; ++y) {
        const Cell* from = RowAt(buffer, firstRow + y);
        std::copy(from, from + columns, cells.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    buffer.cells.swap(cells);
    buffer.topRow = 0;
    buffer.width = width;
    buffer.height = height;
    buffer.cursor.X = std::min<SHORT>(buffer.cursor.X, static_cast<SHORT>(width - 1));
    buffer.cursor.Y = static_cast<SHORT>(
        std::clamp<int>(buffer.cursor.Y - firstRow, 0, static_cast<int>(height) - 1));
    FitWindow(buffer);
    MarkRowsChanged(buffer, 0, height - 1);
}

} // namespace

bool ResizeScreenBuffer(ScreenBuffer& buffer, SHORT width, SHORT height) {
    if (width < 1 || height < 1) return false;
    ResizeFrom(buffer, width, height, 0);
    return true;
}

bool ResizeScreenBufferKeepingCursorRow(ScreenBuffer& buffer, SHORT width, SHORT height) {
    if (width < 1 || height < 1) return false;
    ResizeFrom(buffer, width, height, std::max(0, buffer.cursor.Y - height + 1));
    return true;
}

namespace {

void ReleaseIfUnused(ScreenBuffer* buffer) {
    if (buffer->handleCount > 0 || buffer == TheConsole.active ||
        buffer == TheConsole.terminalBuffer) {
        return;
    }
    delete buffer;
}

// ---------------------------------------------------------------------------------------------
// Rectangle transfers between a CHAR_INFO array and the buffer
// ---------------------------------------------------------------------------------------------

// Clips the region of a WriteConsoleOutputW or ReadConsoleOutputW call to the array (size, with
// the region's top-left cell at coord) and to the buffer, and hands the used region back.
// Returns false for a malformed request; an empty result is no failure.
bool ClipTransfer(const ScreenBuffer& buffer, COORD size, COORD coord, SMALL_RECT* region,
                  Rect* used, COORD* firstSource) {
    Rect asked = FromSmallRect(*region);
    if (IsEmpty(asked) || coord.X < 0 || coord.Y < 0 || size.X <= coord.X || size.Y <= coord.Y) {
        return false;
    }
    int columns = std::min(asked.right - asked.left + 1, size.X - coord.X);
    int rows = std::min(asked.bottom - asked.top + 1, size.Y - coord.Y);
    Rect target = {asked.left, asked.top, asked.left + columns - 1, asked.top + rows - 1};
    *used = Intersect(target, WholeBuffer(buffer));
    firstSource->X = static_cast<SHORT>(coord.X + used->left - asked.left);
    firstSource->Y = static_cast<SHORT>(coord.Y + used->top - asked.top);
    if (IsEmpty(*used)) {
        region->Right = static_cast<SHORT>(region->Left - 1);
        region->Bottom = static_cast<SHORT>(region->Top - 1);
    } else {
        *region = ToSmallRect(*used);
    }
    return true;
}

size_t ArrayIndex(COORD size, int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(size.X) + static_cast<size_t>(x);
}

// ---------------------------------------------------------------------------------------------
// Fills in reading order
// ---------------------------------------------------------------------------------------------

// Applies `set` to up to `length` cells from `start` in reading order, stopping at the end of
// the buffer; returns how many cells were set. A start outside the buffer sets none.
template <class Set> DWORD FillCells(ScreenBuffer& buffer, DWORD length, COORD start, Set set) {
    if (!Contains(WholeBuffer(buffer), start.X, start.Y)) return 0;
    auto width = static_cast<size_t>(buffer.width);
    size_t first = static_cast<size_t>(start.Y) * width + static_cast<size_t>(start.X);
    size_t count = std::min<size_t>(length, buffer.cells.size() - first);
    size_t done = 0;
    for (int y = start.Y, x = start.X; done < count; ++y, x = 0) {
        Cell* row = RowAt(buffer, y);
        size_t taken = std::min(count - done, width - static_cast<size_t>(x));
        for (size_t i = 0; i < taken; ++i)
            set(row[static_cast<size_t>(x) + i]);
        done += taken;
    }
    if (count > 0) {
        int lastRow = static_cast<int>((first + count - 1) / width);
        MarkRowsChanged(buffer, start.Y, lastRow);
        buffer.changedByCalls = true;
    }
    return static_cast<DWORD>(count);
}

// ---------------------------------------------------------------------------------------------
// Scrolling
// ---------------------------------------------------------------------------------------------

// The scroll this program makes at the bottom of the screen: everything moves up one row.
bool IsWholeBufferScrollUp(const ScreenBuffer& buffer, const SMALL_RECT& scroll,
                           const SMALL_RECT* clip, COORD origin) {
    Rect whole = WholeBuffer(buffer);
    Rect expected = {0, 1, whole.right, whole.bottom};
    Rect asked = FromSmallRect(scroll);
    bool clipCoversAll =
        clip == nullptr || (clip->Left <= 0 && clip->Top <= 0 && clip->Right >= whole.right &&
                            clip->Bottom >= whole.bottom);
    return buffer.height >= 2 && asked.left == expected.left && asked.top == expected.top &&
           asked.right == expected.right && asked.bottom == expected.bottom && origin.X == 0 &&
           origin.Y == 0 && clipCoversAll;
}

// Copies the rectangle at `from` (top-left) onto `to`, row by row in the order that leaves
// overlapping rows intact.
void CopyRectangle(ScreenBuffer& buffer, const Rect& from, const Rect& to) {
    int rows = to.bottom - to.top + 1;
    size_t columns = static_cast<size_t>(to.right - to.left + 1);
    bool upwards = to.top <= from.top;
    for (int i = 0; i < rows; ++i) {
        int row = upwards ? i : rows - 1 - i;
        const Cell* source = &CellAt(buffer, from.left, from.top + row);
        Cell* target = &CellAt(buffer, to.left, to.top + row);
        std::memmove(target, source, columns * sizeof(Cell));
    }
}

// Gives every cell of `area` outside `kept` (when there is one) the fill cell.
void FillAround(ScreenBuffer& buffer, const Rect& area, const Rect* kept, Cell fill) {
    for (int y = area.top; y <= area.bottom; ++y) {
        Cell* row = &CellAt(buffer, 0, y);
        if (kept == nullptr || y < kept->top || y > kept->bottom) {
            std::fill(row + area.left, row + area.right + 1, fill);
            continue;
        }
        int keptFrom = std::clamp(kept->left, area.left, area.right + 1);
        int keptTo = std::clamp(kept->right + 1, area.left, area.right + 1);
        std::fill(row + area.left, row + keptFrom, fill);
        std::fill(row + keptTo, row + area.right + 1, fill);
    }
}

} // namespace

} // namespace posix

using posix::Cell;
using posix::ScreenBuffer;
using posix::ScreenBufferOf;

// ---------------------------------------------------------------------------------------------
// Creating, activating, sizing
// ---------------------------------------------------------------------------------------------

HANDLE WINAPI CreateConsoleScreenBuffer(DWORD, DWORD, const SECURITY_ATTRIBUTES*, DWORD dwFlags,
                                        LPVOID) {
    posix::ConsoleLock lock;
    if (dwFlags != CONSOLE_TEXTMODE_BUFFER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!posix::ConsoleExists()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    posix::DisplaySyncSize();
    ScreenBuffer* buffer =
        posix::NewScreenBuffer(posix::TheConsole.windowColumns, posix::TheConsole.windowRows);
    return posix::OpenScreenBufferHandle(buffer);
}

BOOL WINAPI SetConsoleScreenBufferSize(HANDLE hConsoleOutput, COORD dwSize) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    // The buffer may not become smaller than its window.
    if (dwSize.X < buffer->window.Right - buffer->window.Left + 1 ||
        dwSize.Y < buffer->window.Bottom - buffer->window.Top + 1 || dwSize.X == SHRT_MAX ||
        dwSize.Y == SHRT_MAX) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    posix::ResizeScreenBuffer(*buffer, dwSize.X, dwSize.Y);
    buffer->changedByCalls = true;
    return TRUE;
}

BOOL WINAPI SetConsoleWindowInfo(HANDLE hConsoleOutput, BOOL bAbsolute,
                                 const SMALL_RECT* lpConsoleWindow) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpConsoleWindow == nullptr) return posix::FailWith(ERROR_INVALID_PARAMETER);
    posix::Rect window = posix::FromSmallRect(*lpConsoleWindow);
    if (!bAbsolute) {
        window.left += buffer->window.Left;
        window.top += buffer->window.Top;
        window.right += buffer->window.Right;
        window.bottom += buffer->window.Bottom;
    }
    bool inside = !posix::IsEmpty(window) && window.left >= 0 && window.top >= 0 &&
                  window.right < buffer->width && window.bottom < buffer->height;
    bool fits = window.right - window.left < posix::TheConsole.windowColumns &&
                window.bottom - window.top < posix::TheConsole.windowRows;
    if (!inside || !fits) return posix::FailWith(ERROR_INVALID_PARAMETER);
    buffer->window = posix::ToSmallRect(window);
    buffer->changedByCalls = true;
    return TRUE;
}

BOOL WINAPI GetConsoleScreenBufferInfo(HANDLE hConsoleOutput,
                                       PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpConsoleScreenBufferInfo == nullptr) return posix::FailWith(ERROR_INVALID_PARAMETER);
    CONSOLE_SCREEN_BUFFER_INFO& info = *lpConsoleScreenBufferInfo;
    info.dwSize = {buffer->width, buffer->height};
    info.dwCursorPosition = buffer->cursor;
    info.wAttributes = buffer->attribute;
    info.srWindow = buffer->window;
    info.dwMaximumWindowSize = {std::min(buffer->width, posix::TheConsole.windowColumns),
                                std::min(buffer->height, posix::TheConsole.windowRows)};
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Cell rectangles
// ---------------------------------------------------------------------------------------------

BOOL WINAPI WriteConsoleOutputW(HANDLE hConsoleOutput, const CHAR_INFO* lpBuffer,
                                COORD dwBufferSize, COORD dwBufferCoord,
                                PSMALL_RECT lpWriteRegion) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    posix::Rect used;
    COORD source;
    if (lpBuffer == nullptr || lpWriteRegion == nullptr ||
        !posix::ClipTransfer(*buffer, dwBufferSize, dwBufferCoord, lpWriteRegion, &used, &source)) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    for (int y = used.top; y <= used.bottom; ++y) {
        for (int x = used.left; x <= used.right; ++x) {
            const CHAR_INFO& from = lpBuffer[posix::ArrayIndex(
                dwBufferSize, source.X + x - used.left, source.Y + y - used.top)];
            posix::CellAt(*buffer, x, y) = Cell{from.Char.UnicodeChar, from.Attributes};
        }
    }
    posix::MarkRowsChanged(*buffer, used.top, used.bottom);
    buffer->changedByCalls = true;
    return TRUE;
}

BOOL WINAPI ReadConsoleOutputW(HANDLE hConsoleOutput, PCHAR_INFO lpBuffer, COORD dwBufferSize,
                               COORD dwBufferCoord, PSMALL_RECT lpReadRegion) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    posix::Rect used;
    COORD target;
    if (lpBuffer == nullptr || lpReadRegion == nullptr ||
        !posix::ClipTransfer(*buffer, dwBufferSize, dwBufferCoord, lpReadRegion, &used, &target)) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    for (int y = used.top; y <= used.bottom; ++y) {
        for (int x = used.left; x <= used.right; ++x) {
            const Cell& from = posix::CellAt(*buffer, x, y);
            CHAR_INFO& to = lpBuffer[posix::ArrayIndex(dwBufferSize, target.X + x - used.left,
                                                       target.Y + y - used.top)];
            to.Char.UnicodeChar = from.unit;
            to.Attributes = from.attribute;
        }
    }
    return TRUE;
}

// Moves the scroll rectangle (clipped to the buffer) so that its top-left cell lands on the
// destination origin; only cells inside the clip rectangle (itself clipped to the buffer)
// change; cells of the scroll rectangle that the move leaves behind take the fill cell.
BOOL WINAPI ScrollConsoleScreenBufferW(HANDLE hConsoleOutput, const SMALL_RECT* lpScrollRectangle,
                                       const SMALL_RECT* lpClipRectangle, COORD dwDestinationOrigin,
                                       const CHAR_INFO* lpFill) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpScrollRectangle == nullptr || lpFill == nullptr) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    using posix::Rect;
    Rect whole = posix::WholeBuffer(*buffer);
    Rect asked = posix::FromSmallRect(*lpScrollRectangle);
    Rect source = posix::Intersect(asked, whole);
    if (posix::IsEmpty(source)) return TRUE;
    Rect clip = lpClipRectangle != nullptr
                    ? posix::Intersect(posix::FromSmallRect(*lpClipRectangle), whole)
                    : whole;
    Rect fillArea = posix::Intersect(clip, source);
    if (posix::IsEmpty(fillArea)) return TRUE;

    int targetLeft = dwDestinationOrigin.X + source.left - asked.left;
    int targetTop = dwDestinationOrigin.Y + source.top - asked.top;
    Rect target = {targetLeft, targetTop, targetLeft + source.right - source.left,
                   targetTop + source.bottom - source.top};
    Rect clippedTarget = posix::Intersect(clip, target);
    Rect from = {source.left + clippedTarget.left - target.left,
                 source.top + clippedTarget.top - target.top, 0, 0};

    buffer->changedByCalls = true;
    Cell fill{lpFill->Char.UnicodeChar, lpFill->Attributes};
    if (posix::IsWholeBufferScrollUp(*buffer, *lpScrollRectangle, lpClipRectangle,
                                     dwDestinationOrigin)) {
        posix::ScrollWholeBufferUp(*buffer, fill);
        return TRUE;
    }
    bool moved = !posix::IsEmpty(clippedTarget);
    if (moved) posix::CopyRectangle(*buffer, from, clippedTarget);
    posix::FillAround(*buffer, fillArea, moved ? &clippedTarget : nullptr, fill);
    posix::MarkRowsChanged(*buffer, fillArea.top, fillArea.bottom);
    if (moved) posix::MarkRowsChanged(*buffer, clippedTarget.top, clippedTarget.bottom);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------------------------

BOOL WINAPI FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength,
                                        COORD dwWriteCoord, LPDWORD lpNumberOfCharsWritten) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpNumberOfCharsWritten == nullptr) return posix::FailWith(ERROR_INVALID_ACCESS);
    WCHAR unit = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &cCharacter, 1, &unit, 1) != 1) unit = u'\uFFFD';
    *lpNumberOfCharsWritten =
        posix::FillCells(*buffer, nLength, dwWriteCoord, [unit](Cell& cell) { cell.unit = unit; });
    return TRUE;
}

BOOL WINAPI FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength,
                                       COORD dwWriteCoord, LPDWORD lpNumberOfAttrsWritten) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpNumberOfAttrsWritten == nullptr) return posix::FailWith(ERROR_INVALID_ACCESS);
    *lpNumberOfAttrsWritten = posix::FillCells(
        *buffer, nLength, dwWriteCoord, [wAttribute](Cell& cell) { cell.attribute = wAttribute; });
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Cursor and text attribute
// ---------------------------------------------------------------------------------------------

BOOL WINAPI SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (!posix::Contains(posix::WholeBuffer(*buffer), dwCursorPosition.X, dwCursorPosition.Y)) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    buffer->cursor = dwCursorPosition;
    posix::ScrollWindowToCursor(*buffer);
    buffer->changedByCalls = true;
    return TRUE;
}

BOOL WINAPI GetConsoleCursorInfo(HANDLE hConsoleOutput, PCONSOLE_CURSOR_INFO lpConsoleCursorInfo) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpConsoleCursorInfo == nullptr) return posix::FailWith(ERROR_INVALID_PARAMETER);
    *lpConsoleCursorInfo = buffer->cursorInfo;
    return TRUE;
}

BOOL WINAPI SetConsoleCursorInfo(HANDLE hConsoleOutput,
                                 const CONSOLE_CURSOR_INFO* lpConsoleCursorInfo) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    if (lpConsoleCursorInfo == nullptr || lpConsoleCursorInfo->dwSize < 1 ||
        lpConsoleCursorInfo->dwSize > 100) {
        return posix::FailWith(ERROR_INVALID_PARAMETER);
    }
    buffer->cursorInfo = {lpConsoleCursorInfo->dwSize,
                          lpConsoleCursorInfo->bVisible ? TRUE : FALSE};
    buffer->changedByCalls = true;
    return TRUE;
}

BOOL WINAPI SetConsoleTextAttribute(HANDLE hConsoleOutput, WORD wAttributes) {
    posix::ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(hConsoleOutput);
    if (buffer == nullptr) return FALSE;
    buffer->attribute = wAttributes;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------------------------

BOOL posix::CloseScreenBufferHandle(HANDLE handle) {
    posix::ConsoleLock lock;
    auto* record = HandleAs<ScreenBufferHandle>(handle, HandleKind::ScreenBuffer);
    if (record == nullptr) return FailWith(ERROR_INVALID_HANDLE);
    UnregisterHandle(handle);
    ScreenBuffer* buffer = record->buffer;
    delete record;
    --buffer->handleCount;
    ReleaseIfUnused(buffer);
    return TRUE;
}
