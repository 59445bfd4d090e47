// The list of steps that give back what the run changed outside the process, and the process's
// one call of ExitProcess.
#include "base/process_exit.h"

#include <cstddef>

namespace {

constexpr size_t GiveBackCapacity = 4;

GiveBackStep giveBackSteps[GiveBackCapacity] = {};
size_t giveBackCount = 0;

} // namespace

bool OfferGiveBackStep(GiveBackStep step) {
    for (size_t i = 0; i < giveBackCount; ++i)
        if (giveBackSteps[i] == step) return true;
    if (step == nullptr || giveBackCount == GiveBackCapacity) return false;
    giveBackSteps[giveBackCount++] = step;
    return true;
}

void EndProcess(UINT exitCode) {
    while (giveBackCount > 0) { // newest first; each step leaves the list before it runs
        GiveBackStep step = giveBackSteps[--giveBackCount];
        step();
    }
    ExitProcess(exitCode);
    for (;;) { // ExitProcess does not return
    }
}
