// CallFileApi: the one way the Files subsystem makes a Windows file-system call (the environment
// lookup excepted). Under the process-wide OS-call lock, system
// error boxes are suppressed for the call, the last-error code is cleared before it and read
// after it; a non-zero code is failure and becomes an error number, 0 means success. The call's
// own result is handed back unchanged either way.
#pragma once

#include "base/error_state.h"
#include "files/system/error_table.h"
#include "files/system/file_error.h"
#include "platform/win32.h"

#include <cstdint>

struct FileApiCall {
    UINT PreviousErrorMode;
};

// Takes the lock, sets the error mode 0x8001 and clears the last-error code.
FileApiCall BeginFileApiCall();
// Reads the last-error code, gives the error mode back and releases the lock. Returns the code.
DWORD EndFileApiCall(FileApiCall call);

// Makes call() and stores its failure (Number 0 on success) in *error, with the code.
template <class Call> auto CallFileApi(FileError* error, Call call) {
    FileApiCall begun = BeginFileApiCall();
    auto result = call();
    DWORD code = EndFileApiCall(begun);
    *error = FileError{code == 0 ? ErrorNumberValue{0} : ErrorNumberForCode(code), code};
    return result;
}

// The same where only the error number matters.
template <class Call> auto CallFileApi(ErrorNumberValue* error, Call call) {
    FileError failure;
    auto result = CallFileApi(&failure, call);
    *error = failure.Number;
    return result;
}

// CreateFileW, judged by its handle alone: a valid handle is success even with a last-error
// code beside it (ERROR_ALREADY_EXISTS for an existing file). flags go with the attributes.
HANDLE CallCreateFile(LPCWSTR name, DWORD access, DWORD share, DWORD creation, FileError* error,
                      DWORD flags = 0);
// The same where only the error number matters.
HANDLE CallCreateFile(LPCWSTR name, DWORD access, DWORD share, DWORD creation,
                      ErrorNumberValue* error, DWORD flags = 0);

// The OVERLAPPED record of a read or write at an offset of a handle opened for synchronous use;
// UINT64_MAX (both halves 0xFFFFFFFF) asks a write for the end of the file.
OVERLAPPED OverlappedAt(uint64_t offset);
// ReadFile at the offset, never from where the handle stands. The end of the file, which Windows
// reports for a read at an offset as ERROR_HANDLE_EOF, is no failure: *count is 0 there.
FileError CallReadFileAt(HANDLE file, uint64_t offset, void* bytes, DWORD size, DWORD* count);
