// The stand-in's system calls go through this table (syscall_list.h names the few that do not and
// why), so that a test can replace one call or make the Nth call fail with a chosen errno (see
// testing/fault_injection.h).
#pragma once

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include "syscall_list.h"

namespace posix {

// One entry per call of syscall_list.h. Three are not plain system calls: reserve_space reserves
// disk space for [offset, offset + length) without changing the file's size (Linux fallocate with
// FALLOC_FL_KEEP_SIZE; ENOTSUP where there is no such call), rename_noreplace fails where the
// target exists (rename is rename(2), which replaces the target in one step), append writes at the
// end of the file whatever its offset, in one step with any other process's appends (write(2) with
// O_APPEND set for the call), and start_thread is pthread_create with the default attributes that,
// like the others, answers 0 or -1 with errno set (EAGAIN when no thread can be had).
template <class Signature> using SystemCall = Signature*;

struct SystemCalls {
#define POSIX_SYSTEM_CALL_ENTRY(Kind, member, Signature, real) SystemCall<Signature> member;
    POSIX_SYSTEM_CALLS(POSIX_SYSTEM_CALL_ENTRY)
#undef POSIX_SYSTEM_CALL_ENTRY
};

// The table in force. Tests may overwrite entries; ResetSystemCalls puts the real calls back.
extern SystemCalls sys;
void ResetSystemCalls();

} // namespace posix
