// A small console program for the terminal tests: it opens "CONIN$", reports every key and
// every control event on standard output, one line each, and leaves the way its first argument
// says once 'q' is typed.
//
//   conin_tool return|exitprocess
//
// Lines it writes: "ready" once the keyboard is open (signal keys still on), "raw" after
// SetConsoleMode(input, 0), "event N" from the control handler, and "key SCAN CHAR STATE"
// (hexadecimal) for every key press. The key 'm' switches to mode 0; 'q' ends the program.
#include "platform/win32.h"
#include "support/test_platform.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void Say(const char* line) {
    size_t length = std::strlen(line);
    while (length > 0) {
        ssize_t written = write(1, line, length);
        if (written <= 0) return;
        line += written;
        length -= static_cast<size_t>(written);
    }
}

BOOL WINAPI ReportEvent(DWORD event) {
    char line[32];
    std::snprintf(line, sizeof line, "event %u\n", static_cast<unsigned>(event));
    Say(line);
    return TRUE;
}

void ReportKey(const KEY_EVENT_RECORD& key) {
    char line[64];
    std::snprintf(line, sizeof line, "key %x %x %x\n", key.wVirtualScanCode,
                  static_cast<unsigned>(key.uChar.UnicodeChar),
                  static_cast<unsigned>(key.dwControlKeyState));
    Say(line);
}

// The next key press, polling as the program does.
KEY_EVENT_RECORD NextKeyPress(HANDLE keys) {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!PeekConsoleInputW(keys, &record, 1, &count) || count == 0) {
            Sleep(1);
            continue;
        }
        ReadConsoleInputW(keys, &record, 1, &count);
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            return record.Event.KeyEvent;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    ReadyTestPlatform();
    const char* exitBy = argc > 1 ? argv[1] : "return";
    SetConsoleCtrlHandler(ReportEvent, TRUE);
    HANDLE keys = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (keys == INVALID_HANDLE_VALUE) {
        Say("no keyboard\n");
        return 3;
    }
    Say("ready\n");
    for (;;) {
        KEY_EVENT_RECORD key = NextKeyPress(keys);
        ReportKey(key);
        if (key.uChar.UnicodeChar == u'm') {
            SetConsoleMode(keys, 0);
            Say("raw\n");
        }
        if (key.uChar.UnicodeChar == u'q') break;
    }
    if (std::strcmp(exitBy, "exitprocess") == 0) ExitProcess(7);
    return 0;
}
