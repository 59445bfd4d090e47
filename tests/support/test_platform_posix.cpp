// The stand-in is wired as the program's own entry wires it; a POSIX system is never Wine.
#include "test_platform.h"

#include "platform/posix/wiring/wiring.h"

void ReadyTestPlatform() {
    posix::WireStandIn();
}

bool RunningUnderWine() {
    return false;
}
