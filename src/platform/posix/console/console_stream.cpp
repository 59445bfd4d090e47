// WriteFile to a console screen buffer: the bytes as the console's stream output.
//
// As a Windows console takes text written to it as a stream (WriteFile, WriteConsoleA): the
// bytes in the ANSI code page, each character put at the cursor in the buffer's text attribute,
// the cursor moving behind it. With processed output (ENABLE_PROCESSED_OUTPUT) CR takes the
// cursor to the start of its row, LF to the start of the next one (DISABLE_NEWLINE_AUTO_RETURN
// keeps its column), BS one cell back within the row, TAB on to the next multiple of eight
// columns, over blanks, and BEL is no character; without it every unit takes a cell. With
// wrapping (ENABLE_WRAP_AT_EOL_OUTPUT) a character in the last column takes the cursor on to
// the next row, and without it the cursor stays in that column. A row past the bottom one
// moves the whole buffer up.
//
// A terminal whose screen the console has not taken yet (the program has changed nothing on it)
// may take the text itself instead (DisplayWriteStream): it then writes it where its own cursor
// stands, below what it shows, and the cells stay as they are.
#include "console_buffer.h"
#include "console_display.h"
#include "console_lock.h"
#include "platform/posix/base/errors.h"

#include <string>

namespace posix {
namespace {

void NextRow(ScreenBuffer& buffer, bool toRowStart) {
    if (toRowStart) buffer.cursor.X = 0;
    if (buffer.cursor.Y + 1 < buffer.height) {
        ++buffer.cursor.Y;
        return;
    }
    ScrollWholeBufferUp(buffer, Cell{u' ', buffer.attribute});
}

void PutUnit(ScreenBuffer& buffer, WCHAR unit) {
    CellAt(buffer, buffer.cursor.X, buffer.cursor.Y) = Cell{unit, buffer.attribute};
    MarkRowsChanged(buffer, buffer.cursor.Y, buffer.cursor.Y);
    if (buffer.cursor.X + 1 < buffer.width) {
        ++buffer.cursor.X;
    } else if (buffer.mode & ENABLE_WRAP_AT_EOL_OUTPUT) {
        NextRow(buffer, true);
    }
}

// A control unit of processed output; false for a unit that takes a cell.
bool ProcessControl(ScreenBuffer& buffer, WCHAR unit) {
    switch (unit) {
    case u'\r':
        buffer.cursor.X = 0;
        return true;
    case u'\n':
        NextRow(buffer, (buffer.mode & DISABLE_NEWLINE_AUTO_RETURN) == 0);
        return true;
    case u'\b':
        if (buffer.cursor.X > 0) --buffer.cursor.X;
        return true;
    case u'\t':
        do {
            PutUnit(buffer, u' ');
        } while (buffer.cursor.X % 8 != 0 && buffer.cursor.X + 1 < buffer.width);
        return true;
    case u'\a':
        return true;
    default:
        return false;
    }
}

void WriteIntoCells(ScreenBuffer& buffer, const std::u16string& text) {
    buffer.changedByCalls = true;
    bool processed = (buffer.mode & ENABLE_PROCESSED_OUTPUT) != 0;
    for (WCHAR unit : text) {
        if (!processed || !ProcessControl(buffer, unit)) PutUnit(buffer, unit);
    }
    ScrollWindowToCursor(buffer);
}

} // namespace

BOOL WriteScreenBufferHandle(HANDLE handle, const char* bytes, DWORD length, LPDWORD written) {
    ConsoleLock lock;
    ScreenBuffer* buffer = ScreenBufferOf(handle);
    if (buffer == nullptr) return FALSE;
    std::u16string text;
    if (length > 0) {
        int units = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), nullptr, 0);
        text.resize(static_cast<size_t>(units));
        MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), text.data(), units);
    }
    if (!DisplayWriteStream(*buffer, text)) WriteIntoCells(*buffer, text);
    *written = length;
    return TRUE;
}

} // namespace posix
