// The console's one lock (console_lock.h).
#include "console_lock.h"

#include "console_display.h"

#include <mutex>

namespace posix {
namespace {

// Never destroyed: the way out of the process may ask for it after the static destructors ran.
std::recursive_mutex& consoleMutex = *new std::recursive_mutex();

// Console calls of this thread under way (the lock's depth on this thread).
thread_local unsigned heldHere = 0;

bool Take(ConsoleWait wait) {
    switch (wait) {
    case ConsoleWait::Always:
        consoleMutex.lock();
        return true;
    case ConsoleWait::Bounded:
        return TryLockWithin(consoleMutex, kExitLockTries);
    case ConsoleWait::Never:
        return heldHere == 0 && consoleMutex.try_lock();
    }
    return false;
}

} // namespace

ConsoleLock::ConsoleLock(ConsoleWait wait) : held_(Take(wait)) {
    if (held_) ++heldHere;
}

ConsoleLock::~ConsoleLock() {
    if (!held_) return;
    if (heldHere == 1) DisplayAfterCall();
    --heldHere;
    consoleMutex.unlock();
}

} // namespace posix
