// The keys of a US keyboard that the tests type: the scan code Windows reports for each.
#pragma once

#include "platform/win32.h"

// The scan code for a character typed on a US keyboard (Shift does not change it); 0 for a
// character without a key of its own there.
inline WORD ScanCodeOf(char16_t c) {
    static const char* const rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const WORD firstCode[] = {0x02, 0x10, 0x1E, 0x2C};
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    for (int r = 0; r < 4; r++) {
        for (int at = 0; rows[r][at] != '\0'; at++) {
            if (c == static_cast<char16_t>(rows[r][at]))
                return static_cast<WORD>(firstCode[r] + at);
        }
    }
    switch (c) {
    case u' ':
        return 0x39;
    case u',':
        return 0x33;
    case u'"':
        return 0x28;
    case u'\r':
        return 0x1C;
    default:
        return 0;
    }
}
