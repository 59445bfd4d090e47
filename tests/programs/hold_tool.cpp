// Another program that holds a file open without sharing it, as WSJT-X may hold its log: it
// opens the file with CreateFileW, share mode 0, says "held" on standard output and keeps the
// file open until its standard input closes.
//
//   hold_tool FILE
#include "platform/win32.h"
#include "support/test_platform.h"

#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    ReadyTestPlatform();
    if (argc < 2) return 2;
    std::u16string name;
    for (const char* c = argv[1]; *c != '\0'; c++)
        name += static_cast<char16_t>(static_cast<unsigned char>(*c)); // ASCII paths
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    if (write(1, "held\n", 5) != 5) return 4;
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    CloseHandle(file);
    return 0;
}
