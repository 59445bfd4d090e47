// The key reader: input events taken one at a time from the console input buffer, without
// waiting, and turned into key presses; and WaitKey, which polls it for one key.
#include "console/keyboard_input.h"

#include "base/operator_figures.h"
#include "base/process_exit.h"
#include "base/text_conversion.h"

HANDLE KeyboardHandle = nullptr;

namespace {

// Key presses without a character that are never keys of their own: Ctrl, left Shift, right
// Shift, Alt, Caps Lock, Num Lock, Scroll Lock.
bool IsModifierScanCode(uint8_t scanCode) {
    switch (scanCode) {
    case 0x1D:
    case 0x2A:
    case 0x36:
    case 0x38:
    case 0x3A:
    case 0x45:
    case 0x46:
        return true;
    default:
        return false;
    }
}

// The letter rows of a US keyboard: Q to P, A to L, Z to M.
bool IsLetterScanCode(uint8_t scanCode) {
    return (scanCode >= 0x10 && scanCode <= 0x19) || (scanCode >= 0x1E && scanCode <= 0x26) ||
           (scanCode >= 0x2C && scanCode <= 0x32);
}

void RemoveOldestEvent() {
    INPUT_RECORD record;
    DWORD count = 0;
    ReadConsoleInputW(KeyboardHandle, &record, 1, &count);
}

// False when the event is skipped; otherwise *key is the key press it gives.
bool KeyPressOf(const INPUT_RECORD& record, KeyPress* key) {
    if (record.EventType != KEY_EVENT) return false;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    if (!event.bKeyDown) return false;
    uint8_t scanCode = static_cast<uint8_t>(event.wVirtualScanCode & 0xFF);
    WCHAR character = event.uChar.UnicodeChar;
    bool alt = (event.dwControlKeyState & (RIGHT_ALT_PRESSED | LEFT_ALT_PRESSED)) != 0;
    if (character == 0 && IsModifierScanCode(scanCode)) return false;
    if (character == 0 || (alt && IsLetterScanCode(scanCode))) {
        *key = KeyPress{true, 0, scanCode};
    } else {
        *key = KeyPress{false, character, 0};
    }
    return true;
}

} // namespace

bool TakeKeyPress(KeyPress* key) {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        // A live console answers a look with no events by success and a count of 0. A failed
        // look means there is no keyboard to read (no console, a bad handle, or the console has
        // gone): waiting for a key could never end, so the process ends as on a closed window.
        if (!PeekConsoleInputW(KeyboardHandle, &record, 1, &count)) EndProcess(CannotRunExitCode);
        if (count == 0) return false;
        bool isKeyPress = KeyPressOf(record, key);
        RemoveOldestEvent();
        if (isKeyPress) return true;
    }
}

KeyPress WaitKeyPress() {
    KeyPress key;
    while (!TakeKeyPress(&key))
        Sleep(20);
    return key;
}

Text WaitKey() {
    KeyPress key = WaitKeyPress();
    if (key.Extended) return Text{'\0', static_cast<char>(key.ScanCode)};
    return WideToAnsi(&key.Character, 1);
}
