// The program's answer to its command line (AnswerCommandLine), for the terminal tests in
// tests/posix, with the system calls watched that would open a file or switch the terminal:
// an open of anything but a terminal ends the tool with exit code 98, a change of a terminal's
// settings with 99. A command line that asks for no answer ends it with 3.
//
//   answer_tool [ARGUMENT...]
#include "frame/command_line.h"
#include "platform/posix/base/codepage.h"
#include "platform/posix/base/syscalls.h"
#include "support/test_platform.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

int OpenOnlyTerminals(const char* path, int flags, mode_t mode) {
    int fd = ::open(path, flags, mode);
    if (fd >= 0 && isatty(fd) != 1) {
        std::fprintf(stderr, "opened %s\n", path);
        _exit(98);
    }
    return fd;
}

int NoTerminalChange(int, int, const termios*) {
    std::fprintf(stderr, "the terminal's settings were changed\n");
    _exit(99);
}

} // namespace

int main(int argc, char** argv) {
    ReadyTestPlatform();
    posix::sys.open = OpenOnlyTerminals;
    posix::sys.tcsetattr = NoTerminalChange;
    std::vector<std::u16string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(posix::SystemBytesToUtf16(argv[i]));
    std::vector<const WCHAR*> pointers;
    for (const std::u16string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    AnswerCommandLine(argc, pointers.data());
    return 3;
}
