// The operator's keys, taken one event at a time from the console input buffer by polling.
#pragma once

#include "base/text.h"

#include <cstdint>

// Handle of the console input buffer, opened by "CONIN$" at start-up.
extern HANDLE KeyboardHandle;

struct KeyPress {
    bool Extended = false; // true: ScanCode holds the key; false: Character does
    WCHAR Character = 0;
    uint8_t ScanCode = 0;
};

// Never waits: the next key press, or false when none is waiting.
bool TakeKeyPress(KeyPress* key);
// Waits for one key press, by polling, and gives it as it came.
KeyPress WaitKeyPress();
// WaitKeyPress, the key given as text: its character in the text code page, or for a key
// without one the two bytes 0 and its scan code.
Text WaitKey();
