// A process-wide lock of one word: taken by atomically exchanging it with -1 until the value
// exchanged out was 0, released by storing 0. A thread that finds it taken spins.
#pragma once

#include <atomic>
#include <cstdint>

using SpinLock = std::atomic<int32_t>;

inline void TakeLock(SpinLock& lock) {
    while (lock.exchange(-1, std::memory_order_acquire) != 0) {
    }
}

inline void ReleaseLock(SpinLock& lock) {
    lock.store(0, std::memory_order_release);
}
