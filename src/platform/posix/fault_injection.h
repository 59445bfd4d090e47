// Fault injection for the stand-in's system calls, after SQLite's test_syscall.c: a test arms
// "fail the Nth counted call with errno E, once or from then on", the injector swaps counting
// wrappers into posix::sys, and afterwards reports how many counted calls were made and
// whether the fault fired. A driver sweeps N = 1, 2, ... over a scenario until a run makes
// fewer than N counted calls, so that every call of the scenario has been failed once.
#pragma once

namespace posix::faults {

// The calls a plan can count and fail, one bit each.
enum Call : unsigned {
    Open = 1u << 0,
    Close = 1u << 1,
    Read = 1u << 2,
    Write = 1u << 3,
    Pread = 1u << 4,
    Lseek = 1u << 5,
    Ftruncate = 1u << 6,
    Fstat = 1u << 7,
    Stat = 1u << 8,
    Unlink = 1u << 9,
    Rename = 1u << 10,
    Flock = 1u << 11,
    Mkdir = 1u << 12,
    Rmdir = 1u << 13,
    Chmod = 1u << 14,
    Opendir = 1u << 15,
    Readdir = 1u << 16,
    Closedir = 1u << 17,
    Getxattr = 1u << 18,
    Setxattr = 1u << 19,
    Removexattr = 1u << 20,
    Tcgetattr = 1u << 21,
    Tcsetattr = 1u << 22,
    WindowSize = 1u << 23,
    Isatty = 1u << 24,
    ReserveSpace = 1u << 25,
    RenameReplacing = 1u << 26,
    Fsync = 1u << 27,
};
inline constexpr unsigned kAllCalls = (1u << 28) - 1;

struct Plan {
    unsigned long failAt = 0;   // the counted call to fail, from 1; 0 counts without failing
    int error = 0;              // the errno the failed call reports
    bool persistent = false;    // every counted call after the first failure fails too
    unsigned calls = kAllCalls; // which calls are counted (and may fail)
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
