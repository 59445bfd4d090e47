// How the stand-in turns a failed POSIX call into a Win32 last-error code: one errno table, a
// path-aware variant for ENOENT, the raw errno kept for diagnostics, and the bounded retry of
// calls interrupted by a signal.
#pragma once

#include "platform/posix/win32_api.h"

#include <cerrno>

namespace posix {

// The Win32 code for an errno value. ENOENT gives ERROR_FILE_NOT_FOUND here; calls that know
// the path use Win32ErrorForPath to tell a missing file from a missing folder. An errno that
// the table does not know gives ERROR_GEN_FAILURE.
DWORD Win32ErrorFromErrno(int error);

// As Win32ErrorFromErrno, except that ENOENT becomes ERROR_PATH_NOT_FOUND when the folder
// that should hold `path` is itself missing (or is not a folder).
DWORD Win32ErrorForPath(int error, const char* path);

// Sets the last error from errno (and remembers errno for LastErrno). Return FALSE, so that a
// failing call can end with `return FailWithErrno(errno);`.
BOOL FailWithErrno(int error);
BOOL FailWithPathErrno(int error, const char* path);
// Sets a Win32 code chosen by the call itself; `error` is the errno behind it, if any.
BOOL FailWith(DWORD code, int error = 0);

// The errno behind the last error set by this thread through the calls above; 0 when the
// last failure did not come from a system call.
int LastErrno();

// A call interrupted by a signal (EINTR) is made again, at most this many times in all; a
// call that keeps being interrupted then fails with EINTR, which maps to ERROR_GEN_FAILURE.
inline constexpr int kMaxCallAttempts = 100;

inline bool CallFailed(long long result) {
    return result == -1;
}
inline bool CallFailed(const void* result) {
    return result == nullptr;
}

template <class Call> auto RetryInterrupted(Call call) -> decltype(call()) {
    for (int attempt = 1;; ++attempt) {
        errno = 0;
        auto result = call();
        if (!CallFailed(result) || errno != EINTR || attempt == kMaxCallAttempts) return result;
    }
}

} // namespace posix
