// The one way out of the process that the program takes: at the end of a run, on a fatal error
// number, on a refused platform or start-up, and when the keyboard has gone. Whatever the run
// changed outside the process (the console's title) is given back first, by the steps that the
// parts which changed it offer, and then ExitProcess ends the process with the exit code.
#pragma once

#include "platform/win32.h"

// What a part of the program gives back on the way out. It runs on the thread that ends the
// process, once; it must not end the process itself.
using GiveBackStep = void (*)();

// Adds a step to the list that EndProcess runs, newest first. The same step offered twice runs
// once. The list holds a handful of steps: one more than fits is not taken (false).
bool OfferGiveBackStep(GiveBackStep step);
// Runs the offered steps, then ExitProcess(exitCode). Does not return.
[[noreturn]] void EndProcess(UINT exitCode);
