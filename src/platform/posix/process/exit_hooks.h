// What the process layer runs on its way out, offered by the layers that own the work and
// registered for them when the stand-in is wired (wiring/wiring.cpp), so that ExitProcess and
// the handler of the signals that end the process include none of them. A step without a hook
// is skipped. The hooks are read with atomic loads, so a signal handler may run them.
#pragma once

namespace posix {

// The steps of the way out, in the order they run.
enum class ExitStep : unsigned {
    PassOnWrites,  // held writes go to the OS (mayWait: the writes in flight are waited for)
    RestoreOutput, // the terminal's screen, cursor and title put back
    RestoreInput,  // the terminal's input modes put back
};
inline constexpr unsigned kExitSteps = 3;

using ExitHook = void (*)(bool mayWait);
void RegisterExitHook(ExitStep step, ExitHook hook);
// Runs the registered steps in order.
void RunExitHooks(bool mayWait);

} // namespace posix
