// Counting wrappers around posix::sys that fail the planned call with the planned errno.
#include "platform/posix/testing/fault_injection.h"

#include "platform/posix/base/syscalls.h"

#include <atomic>
#include <cerrno>
#include <type_traits>

namespace posix::faults {
namespace {

// The real table, copied by the first Arm. Wrappers forward through this copy because `sys` points
// back at them while armed.
SystemCalls saved{};
bool armed = false;
Plan plan{};
std::atomic<unsigned long> counted{0};
std::atomic<bool> fired{false};

// Calls outside the mask neither advance the count nor fail, even after a persistent fault. With
// failAt 3, calls 1 and 2 pass and 3 fails; call 4 fails only if the plan is persistent.
bool ShouldFail(Call call) {
    if ((plan.calls & call) == 0) return false;
    // The atomic increment gives concurrent calls distinct numbers, so a single one matches
    // failAt.
    unsigned long number = ++counted;
    if (fired && plan.persistent) return true;
    if (plan.failAt == 0 || number != plan.failAt) return false;
    fired = true;
    return true;
}

// What a failed call returns: 0 for isatty, -1 otherwise.
template <Call kCall, class Result> Result FailedResult() {
    if constexpr (kCall == Isatty)
        return 0;
    else
        return -1;
}

// kMember selects the saved entry at compile time, so each wrapper is a plain static function that
// fits the table's pointer type.
template <Call kCall, auto kMember, class Function> struct Counted;
template <Call kCall, auto kMember, class Result, class... Args>
struct Counted<kCall, kMember, Result (*)(Args...)> {
    static Result Call(Args... args) {
        if (ShouldFail(kCall)) {
            // A failing close still releases the descriptor, as close(2) does on Linux.
            if constexpr (kCall == Close) (saved.*kMember)(args...);
            // Set after the real close, which may itself change errno.
            errno = plan.error;
            return FailedResult<kCall, Result>();
        }
        return (saved.*kMember)(args...);
    }
};

template <Call kCall, auto kMember> void Install() {
    using Function = std::remove_reference_t<decltype(sys.*kMember)>;
    sys.*kMember = &Counted<kCall, kMember, Function>::Call;
}

void InstallAll() {
#define POSIX_FAULT_INSTALL(Kind, member, Signature, real) Install<Kind, &SystemCalls::member>();
    POSIX_SYSTEM_CALLS(POSIX_FAULT_INSTALL)
#undef POSIX_FAULT_INSTALL
}

} // namespace

void Arm(const Plan& newPlan) {
    // Saving again while armed would copy the wrappers into `saved`, and each would then call
    // itself without end.
    if (!armed) {
        saved = sys;
        InstallAll();
        armed = true;
    }
    plan = newPlan;
    counted = 0;
    fired = false;
}

void Disarm() {
    if (!armed) return;
    sys = saved;
    armed = false;
}

unsigned long CountedCalls() {
    return counted;
}

bool Fired() {
    return fired;
}

} // namespace posix::faults
