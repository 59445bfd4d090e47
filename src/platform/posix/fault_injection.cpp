// Counting wrappers around posix::sys that fail the planned call with the planned errno.
#include "fault_injection.h"

#include "syscalls.h"

#include <atomic>
#include <cerrno>
#include <type_traits>

namespace posix::faults {
namespace {

SystemCalls saved{};
bool armed = false;
Plan plan{};
std::atomic<unsigned long> counted{0};
std::atomic<bool> fired{false};

bool ShouldFail(Call call) {
    if ((plan.calls & call) == 0) return false;
    unsigned long number = ++counted;
    if (fired && plan.persistent) return true;
    if (plan.failAt == 0 || number != plan.failAt) return false;
    fired = true;
    return true;
}

// What a failed call returns: nullptr for the directory calls, 0 for isatty, -1 otherwise.
template <Call kCall, class Result> Result FailedResult() {
    if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else if constexpr (kCall == Isatty)
        return 0;
    else
        return -1;
}

template <Call kCall, auto kMember, class Function> struct Counted;
template <Call kCall, auto kMember, class Result, class... Args>
struct Counted<kCall, kMember, Result (*)(Args...)> {
    static Result Call(Args... args) {
        if (ShouldFail(kCall)) {
            // A failing close still releases the descriptor, as close(2) does on Linux.
            if constexpr (kCall == Close) (saved.*kMember)(args...);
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
    Install<Open, &SystemCalls::open>();
    Install<Close, &SystemCalls::close>();
    Install<Read, &SystemCalls::read>();
    Install<Write, &SystemCalls::write>();
    Install<Pread, &SystemCalls::pread>();
    Install<Lseek, &SystemCalls::lseek>();
    Install<Ftruncate, &SystemCalls::ftruncate>();
    Install<ReserveSpace, &SystemCalls::reserve_space>();
    Install<Fstat, &SystemCalls::fstat>();
    Install<Stat, &SystemCalls::stat>();
    Install<Unlink, &SystemCalls::unlink>();
    Install<Rename, &SystemCalls::rename_noreplace>();
    Install<RenameReplacing, &SystemCalls::rename>();
    Install<Fsync, &SystemCalls::fsync>();
    Install<Flock, &SystemCalls::flock>();
    Install<Mkdir, &SystemCalls::mkdir>();
    Install<Rmdir, &SystemCalls::rmdir>();
    Install<Chmod, &SystemCalls::chmod>();
    Install<Opendir, &SystemCalls::opendir>();
    Install<Readdir, &SystemCalls::readdir>();
    Install<Closedir, &SystemCalls::closedir>();
    Install<Getxattr, &SystemCalls::getxattr>();
    Install<Setxattr, &SystemCalls::setxattr>();
    Install<Removexattr, &SystemCalls::removexattr>();
    Install<Tcgetattr, &SystemCalls::tcgetattr>();
    Install<Tcsetattr, &SystemCalls::tcsetattr>();
    Install<WindowSize, &SystemCalls::get_window_size>();
    Install<Isatty, &SystemCalls::isatty>();
}

} // namespace

void Arm(const Plan& newPlan) {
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
