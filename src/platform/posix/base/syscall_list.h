// The one list of the system calls that go through posix::sys. The table (syscalls.h), its real
// entries (syscalls.cpp) and, in the tests' fault injector, the fault kinds, their mask and the
// installer are all made from it, so a call added here is in every one of them.
//
// X(Kind, member, Signature, real): Kind names the fault kind, member the table's entry,
// Signature the function type, real what the entry holds outside tests.
//
// Calls the stand-in makes that are not in the list, and why:
// - sigaction (process.cpp, console_input.cpp, terminal.cpp), and pthread_sigmask (process.cpp,
//   the control-event thread takes no signal): set once at start; nothing a run does afterwards
//   depends on them, and a failed call is already survived (the default action stays, a signal
//   may come on that thread too).
// - pipe, and read/write on the control-event pipe (process.cpp): the write runs inside a
//   signal handler, which must not go through a table that a test may be swapping at that
//   moment; the pipe and its reader exist only to carry that byte.
// - poll (console_input.cpp; terminal.cpp, the way out's wait for a terminal that reads nothing)
//   and nanosleep (process.cpp, Sleep; console_lock.cpp and
//   console_input.cpp, the short waits for a lock on the way out): they wait and report nothing a
//   caller acts on but readiness or time; a planned failure there would only change timing, and
//   a persistent EINTR would keep Sleep's retry loop from ending.
// - clock_gettime (GetTickCount, GetSystemTimeAsFileTime, the renderer's frame clock) and
//   getpwuid_r, getgrgid_r (LookupAccountSidW): they read a clock or the user and group
//   databases and change nothing; a failed name lookup already names the account by its number.
#pragma once

#define POSIX_SYSTEM_CALLS(X)                                                                      \
    X(Open, open, int(const char*, int, mode_t), OpenPath)                                         \
    X(Close, close, int(int), ::close)                                                             \
    X(Read, read, ssize_t(int, void*, size_t), ::read)                                             \
    X(Write, write, ssize_t(int, const void*, size_t), ::write)                                    \
    X(Pread, pread, ssize_t(int, void*, size_t, off_t), ::pread)                                   \
    X(Lseek, lseek, off_t(int, off_t, int), ::lseek)                                               \
    X(Ftruncate, ftruncate, int(int, off_t), ::ftruncate)                                          \
    X(ReserveSpace, reserve_space, int(int, off_t, off_t), ReserveSpace)                           \
    X(Fstat, fstat, int(int, struct stat*), StatDescriptor)                                        \
    X(Stat, stat, int(const char*, struct stat*), StatPath)                                        \
    X(Lstat, lstat, int(const char*, struct stat*), StatLink)                                      \
    X(Rename, rename_noreplace, int(const char*, const char*), RenameNoReplace)                    \
    X(RenameReplacing, rename, int(const char*, const char*), ::rename)                            \
    X(Link, link, int(const char*, const char*), ::link)                                           \
    X(Unlink, unlink, int(const char*), ::unlink)                                                  \
    X(Append, append, ssize_t(int, const void*, size_t), AppendToFile)                             \
    X(Fsync, fsync, int(int), ::fsync)                                                             \
    X(Flock, flock, int(int, int), ::flock)                                                        \
    X(Chmod, chmod, int(const char*, mode_t), ::chmod)                                             \
    X(Fchmod, fchmod, int(int, mode_t), ::fchmod)                                                  \
    X(Fchown, fchown, int(int, uid_t, gid_t), ::fchown)                                            \
    X(Getxattr, getxattr, ssize_t(const char*, const char*, void*, size_t), GetAttribute)          \
    X(Setxattr, setxattr, int(const char*, const char*, const void*, size_t, int), SetAttribute)   \
    X(Removexattr, removexattr, int(const char*, const char*), RemoveAttribute)                    \
    X(Fgetxattr, fgetxattr, ssize_t(int, const char*, void*, size_t), GetOpenAttribute)            \
    X(Flistxattr, flistxattr, ssize_t(int, char*, size_t), ListOpenAttributes)                     \
    X(Fsetxattr, fsetxattr, int(int, const char*, const void*, size_t, int), SetOpenAttribute)     \
    X(Fremovexattr, fremovexattr, int(int, const char*), RemoveOpenAttribute)                      \
    X(Tcgetattr, tcgetattr, int(int, struct termios*), ::tcgetattr)                                \
    X(Tcsetattr, tcsetattr, int(int, int, const struct termios*), ::tcsetattr)                     \
    X(WindowSize, get_window_size, int(int, unsigned short*, unsigned short*), WindowSize)         \
    X(Isatty, isatty, int(int), ::isatty)                                                          \
    X(StartThread, start_thread, int(pthread_t*, void* (*)(void*), void*), NewThread)
