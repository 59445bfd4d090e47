// The process entry of a program written against Win32 alone: as the C run-time does on
// Windows, it starts the program's wmain, after wiring the stand-in, with the arguments in
// UTF-16. An argument's bytes are taken as the system's byte strings are (base/codepage.h):
// UTF-8, and a byte that is not part of valid UTF-8 is carried whole.
#include "wiring.h"

#include "platform/posix/base/codepage.h"
#include "platform/posix/win32_api.h"

#include <string>
#include <vector>

int wmain(int argc, WCHAR** argv);

int main(int argc, char** argv) {
    posix::WireStandIn();
    std::vector<std::u16string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(posix::SystemBytesToUtf16(argv[i]));
    std::vector<WCHAR*> pointers;
    for (std::u16string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return wmain(argc, pointers.data());
}
