// Off-screen console buffers and injected key events for the console tests, written against
// Win32 only so that the same tests run on the stand-in and on Windows.
#pragma once

#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "support/us_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace console_test {

// An off-screen buffer of the given size.
inline HANDLE MakeOffScreenBuffer(SHORT width, SHORT height) {
    AllocConsole();
    HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    EXPECT_NE(buffer, INVALID_HANDLE_VALUE);
    // A buffer may not be smaller than its window: shrink the window first where needed.
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
    SHORT columns =
        std::min<SHORT>(width, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1));
    SHORT rows =
        std::min<SHORT>(height, static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1));
    SMALL_RECT window = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    EXPECT_TRUE(SetConsoleWindowInfo(buffer, TRUE, &window));
    EXPECT_TRUE(SetConsoleScreenBufferSize(buffer, COORD{width, height}));
    return buffer;
}

// An off-screen buffer of the given size, made the target of console output. The console
// output state gets its start values.
inline HANDLE MakeScreenBuffer(SHORT width, SHORT height) {
    HANDLE buffer = MakeOffScreenBuffer(width, height);
    SetConsoleCursorPosition(buffer, COORD{0, 0});
    ConsoleOutput = ConsoleOutputState{};
    ConsoleOutput.OutputHandle = buffer;
    return buffer;
}

inline CONSOLE_SCREEN_BUFFER_INFO BufferInfo(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(buffer, &info);
    return info;
}

inline std::vector<CHAR_INFO> ReadRow(HANDLE buffer, SHORT row) {
    SHORT width = BufferInfo(buffer).dwSize.X;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(width));
    SMALL_RECT region = {0, row, static_cast<SHORT>(width - 1), row};
    ReadConsoleOutputW(buffer, cells.data(), COORD{width, 1}, COORD{0, 0}, &region);
    return cells;
}

// The units of one row, as a byte string when every unit is below 0x100 (so that tests can
// write the expected row as a plain literal).
inline std::string RowText(HANDLE buffer, SHORT row) {
    std::string text;
    for (const CHAR_INFO& cell : ReadRow(buffer, row)) {
        WCHAR unit = cell.Char.UnicodeChar;
        text += unit < 0x100 ? static_cast<char>(unit) : '?';
    }
    return text;
}

inline std::vector<std::string> Screen(HANDLE buffer) {
    std::vector<std::string> rows;
    SHORT height = BufferInfo(buffer).dwSize.Y;
    for (SHORT row = 0; row < height; row++)
        rows.push_back(RowText(buffer, row));
    return rows;
}

inline COORD CursorOf(HANDLE buffer) {
    return BufferInfo(buffer).dwCursorPosition;
}

inline CONSOLE_CURSOR_INFO CursorInfoOf(HANDLE buffer) {
    CONSOLE_CURSOR_INFO info = {};
    GetConsoleCursorInfo(buffer, &info);
    return info;
}

// The console input buffer, opened for writing key events, emptied, with every input flag off
// (as start-up leaves it), and made the program's KeyboardHandle.
inline HANDLE OpenKeyboard() {
    AllocConsole();
    HANDLE keys =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(keys, INVALID_HANDLE_VALUE);
    SetConsoleMode(keys, 0);
    FlushConsoleInputBuffer(keys);
    KeyboardHandle = keys;
    return keys;
}

inline INPUT_RECORD KeyEvent(bool down, WCHAR character, WORD scanCode, DWORD state = 0) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualScanCode = scanCode;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

inline void Push(HANDLE keys, const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(keys, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
}

// One key press as the console reports it: key down, then key up.
struct Key {
    WCHAR Character;
    WORD ScanCode;
    DWORD State = 0;
};

inline void Press(HANDLE keys, const std::vector<Key>& sequence) {
    std::vector<INPUT_RECORD> records;
    for (const Key& key : sequence) {
        records.push_back(KeyEvent(true, key.Character, key.ScanCode, key.State));
        records.push_back(KeyEvent(false, key.Character, key.ScanCode, key.State));
    }
    Push(keys, records);
}

inline std::vector<Key> Typed(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) {
        DWORD state = (c >= 'A' && c <= 'Z') || c == '"' ? SHIFT_PRESSED : 0;
        keys.push_back(Key{static_cast<WCHAR>(static_cast<unsigned char>(c)),
                           ScanCodeOf(static_cast<unsigned char>(c)), state});
    }
    return keys;
}

inline const Key EnterKey = {13, 0x1C};
inline const Key BackspaceKey = {8, 0x0E};
inline const Key TabKey = {9, 0x0F};
inline const Key EscapeKey = {27, 0x01};
inline const Key CtrlCKey = {3, 0x2E, LEFT_CTRL_PRESSED};
inline const Key F1Key = {0, 0x3B};
inline const Key F12Key = {0, 0x58};
inline const Key UpKey = {0, 0x48, ENHANCED_KEY};
inline const Key DownKey = {0, 0x50, ENHANCED_KEY};
inline const Key LeftKey = {0, 0x4B, ENHANCED_KEY};
inline const Key RightKey = {0, 0x4D, ENHANCED_KEY};
inline const Key HomeKey = {0, 0x47, ENHANCED_KEY};
inline const Key EndKey = {0, 0x4F, ENHANCED_KEY};
inline const Key InsertKey = {0, 0x52, ENHANCED_KEY};
inline const Key DeleteKey = {0, 0x53, ENHANCED_KEY};

} // namespace console_test
