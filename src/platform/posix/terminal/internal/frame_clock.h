// The clock that spaces the renderer's frames (terminal.cpp): milliseconds on a monotonic
// clock. A variable, so that white-box tests can put a clock of their own in its place.
#pragma once

#include <cstdint>

namespace posix {

using FrameClock = int64_t (*)();

// The system's monotonic clock, at the resolution of its coarse variant where there is one
// (a few milliseconds, read without a system call).
int64_t MonotonicMilliseconds();

extern FrameClock frameClock;

} // namespace posix
