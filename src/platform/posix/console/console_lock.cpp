// The console's one lock (console_lock.h).
#include "console_lock.h"

#include <mutex>
#include <time.h>

namespace posix {
namespace {

// Never destroyed: the way out of the process may ask for it after the static destructors ran.
std::recursive_mutex& consoleMutex = *new std::recursive_mutex();

// Console calls of this thread under way (the lock's depth on this thread).
thread_local unsigned heldHere = 0;

// Long enough for any console call to end (a frame is at most a few writes of 64 KiB); short
// enough that a program stuck in one does not keep its terminal from being given back. The wait
// is a try every millisecond rather than a timed lock, which the thread sanitizer cannot follow.
constexpr int kExitTries = 500;

bool TakeWithin(int tries) {
    for (int tried = 1; !consoleMutex.try_lock(); ++tried) {
        if (tried == tries) return false;
        timespec pause{0, 1000000L};
        nanosleep(&pause, nullptr);
    }
    return true;
}

bool Take(ConsoleWait wait) {
    switch (wait) {
    case ConsoleWait::Always:
        consoleMutex.lock();
        return true;
    case ConsoleWait::Bounded:
        return TakeWithin(kExitTries);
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
    --heldHere;
    consoleMutex.unlock();
}

} // namespace posix
