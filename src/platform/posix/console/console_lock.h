// The console's one lock: the screen buffers, the console record (the active buffer, the title,
// the window size) and the terminal renderer's state are changed and read only while it is
// held. The program's thread takes it in each console call that touches them; the way out of
// the process (the control-event thread, a fatal signal) takes it before it draws the final
// frame. It is recursive, so that a console call may make another. When the outermost hold
// ends (a console call is over), the display is told so (DisplayAfterCall), still under it.
#pragma once

#include <time.h>

namespace posix {

// How often the way out of the process tries a lock, a millisecond apart: long enough for any
// console call to end (a frame is at most a few writes of 64 KiB), short enough that a program
// stuck in one does not keep its terminal from being given back.
inline constexpr int kExitLockTries = 500;

// Tries `lock` up to `tries` times, a millisecond apart; true once it is held. A timed lock would
// do the same, but the thread sanitizer cannot follow one.
template <class Lockable> bool TryLockWithin(Lockable& lock, int tries) {
    for (int tried = 1; !lock.try_lock(); ++tried) {
        if (tried >= tries) return false;
        timespec pause{0, 1000000L};
        nanosleep(&pause, nullptr);
    }
    return true;
}

// How the way out of the process asks for the lock.
enum class ConsoleWait {
    Always,  // a console call: waits as long as it takes
    Bounded, // ExitProcess, a normal exit: waits a short while, then goes on without it
    Never,   // a signal handler: takes it only when it is free at once
};

// Holds the console lock for its scope. Bounded and Never may come back without it (Held()).
// Never does not take it on a thread that is itself inside a console call: a fatal signal that
// came in there may have stopped a change of the cells half-way.
class ConsoleLock {
  public:
    explicit ConsoleLock(ConsoleWait wait = ConsoleWait::Always);
    ~ConsoleLock();
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;
    bool Held() const { return held_; }

  private:
    bool held_ = false;
};

} // namespace posix
