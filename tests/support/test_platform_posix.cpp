// The stand-in is wired as the program's own entry wires it.
#include "test_platform.h"

#include "platform/posix/wiring/wiring.h"

void ReadyTestPlatform() {
    posix::WireStandIn();
}
