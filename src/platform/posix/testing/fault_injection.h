// Fault injection for the stand-in's system calls, after SQLite's test_syscall.c: a test arms
// "fail the Nth counted call with errno E, once or from then on", the injector swaps counting
// wrappers into posix::sys, and afterwards reports how many counted calls were made and
// whether the fault fired. A driver sweeps N = 1, 2, ... over a scenario until a run makes
// fewer than N counted calls, so that every call of the scenario has been failed once.
#pragma once

#include "platform/posix/base/syscall_list.h"

#include <cstdint>

namespace posix::faults {

// The calls a plan can count and fail, one bit each, in the order of syscall_list.h.
enum CallIndex : unsigned {
#define POSIX_FAULT_INDEX(Kind, member, Signature, real) Kind##Index,
    POSIX_SYSTEM_CALLS(POSIX_FAULT_INDEX)
#undef POSIX_FAULT_INDEX
        kCallCount
};
static_assert(kCallCount <= 64, "one bit per call in a 64-bit mask");
enum Call : uint64_t {
#define POSIX_FAULT_BIT(Kind, member, Signature, real) Kind = uint64_t{1} << Kind##Index,
    POSIX_SYSTEM_CALLS(POSIX_FAULT_BIT)
#undef POSIX_FAULT_BIT
};
inline constexpr uint64_t kAllCalls =
    kCallCount == 64 ? ~uint64_t{0} : (uint64_t{1} << kCallCount) - 1;

struct Plan {
    unsigned long failAt = 0;   // the counted call to fail, from 1; 0 counts without failing
    int error = 0;              // the errno the failed call reports
    bool persistent = false;    // every counted call after the first failure fails too
    uint64_t calls = kAllCalls; // which calls are counted (and may fail)
};

// Installs counting wrappers around the table in force. Arming again replaces the plan and
// restarts the count; the table saved by the first Arm stays the one that Disarm restores.
void Arm(const Plan& plan);
// Puts back the table that was in force at Arm. Does nothing when not armed.
void Disarm();
// Counted calls since Arm (also after Disarm, until the next Arm).
unsigned long CountedCalls();
// Whether the planned failure happened since Arm.
bool Fired();

} // namespace posix::faults
