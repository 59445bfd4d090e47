// The process entry of a program written against Win32 alone: as the C run-time does on
// Windows, it starts the program's wmain, after wiring the stand-in. The command line is not
// passed on: the programs built on the stand-in read none.
#include "wiring.h"

int wmain();

int main() {
    posix::WireStandIn();
    return wmain();
}
