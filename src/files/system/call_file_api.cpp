// The OS-call lock and the error-mode and last-error handling around every file-system call.
#include "files/system/call_file_api.h"

#include "files/system/spin_lock.h"

namespace {

SpinLock osCallLock{0};

constexpr UINT QuietErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX; // 0x8001

} // namespace

FileApiCall BeginFileApiCall() {
    TakeLock(osCallLock);
    FileApiCall call{SetErrorMode(QuietErrorMode)};
    SetLastError(0);
    return call;
}

DWORD EndFileApiCall(FileApiCall call) {
    DWORD code = GetLastError();
    SetErrorMode(call.PreviousErrorMode);
    ReleaseLock(osCallLock);
    return code;
}

HANDLE CallCreateFile(LPCWSTR name, DWORD access, DWORD share, DWORD creation, FileError* error,
                      DWORD flags) {
    // Inheritable, no security descriptor.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    FileApiCall begun = BeginFileApiCall();
    HANDLE handle = CreateFileW(name, access, share, &security, creation,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    DWORD code = EndFileApiCall(begun);
    bool failed = handle == INVALID_HANDLE_VALUE;
    *error = failed ? FileError{ErrorNumberForCode(code), code} : FileError{};
    return handle;
}

HANDLE CallCreateFile(LPCWSTR name, DWORD access, DWORD share, DWORD creation,
                      ErrorNumberValue* error, DWORD flags) {
    FileError failure;
    HANDLE handle = CallCreateFile(name, access, share, creation, &failure, flags);
    *error = failure.Number;
    return handle;
}

OVERLAPPED OverlappedAt(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

FileError CallReadFileAt(HANDLE file, uint64_t offset, void* bytes, DWORD size, DWORD* count) {
    OVERLAPPED at = OverlappedAt(offset);
    *count = 0;
    FileError error;
    CallFileApi(&error, [&] { return ReadFile(file, bytes, size, count, &at); });
    if (error.Code == ERROR_HANDLE_EOF) return {};
    return error;
}
