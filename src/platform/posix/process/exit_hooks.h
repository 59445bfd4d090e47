// What the process layer runs on its way out, registered by the layers that own the work, so
// that ExitProcess and the handler of the signals that end the process include none of them.
// Each layer registers its hook from a static initialiser: a layer whose file is not linked in
// has nothing to do at exit. The hooks are read with atomic loads, so a signal handler may run
// them.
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
bool RegisterExitHook(ExitStep step, ExitHook hook);
// Runs the registered steps in order.
void RunExitHooks(bool mayWait);

} // namespace posix
