// Another program that opens a file the moment the program under test lets go of it, as a
// virus scanner, a backup tool or WSJT-X itself may, and holds it without sharing for a while.
//
//   hold_after_close FILE SIGN MILLISECONDS READY
//
// It creates READY once it is watching. When SIGN exists, the program under test holds FILE
// (SIGN is looked at without opening anything, so that the watching never gets in that
// program's way); from then on it opens FILE as soon as it can, that is as soon as the program
// has closed it, holds it for MILLISECONDS and ends with 0. It ends with 2 when it did not get
// FILE within about a minute. Written against Win32 alone, so that it runs natively and under
// Wine alike.
#include "platform/win32.h"
#include "support/test_platform.h"

#include <cstdlib>
#include <string>

namespace {

std::basic_string<WCHAR> Wide(const char* text) {
    std::basic_string<WCHAR> wide;
    for (const char* c = text; *c != '\0'; c++)
        wide += static_cast<WCHAR>(static_cast<unsigned char>(*c)); // ASCII paths
    return wide;
}

bool SayReady(const char* ready) {
    HANDLE file = CreateFileW(Wide(ready).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool WaitForSign(const std::basic_string<WCHAR>& sign) {
    for (int tries = 0; tries < 60000; tries++) {
        if (GetFileAttributesW(sign.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(1);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    ReadyTestPlatform();
    if (argc < 5) return 3;
    std::basic_string<WCHAR> name = Wide(argv[1]);
    DWORD holdFor = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    if (!SayReady(argv[4])) return 4;
    if (!WaitForSign(Wide(argv[2]))) return 2;
    for (long tries = 0; tries < 60000L * 256; tries++) {
        HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            Sleep(holdFor);
            CloseHandle(file);
            return 0;
        }
        if (tries % 256 == 255) Sleep(1);
    }
    return 2;
}
