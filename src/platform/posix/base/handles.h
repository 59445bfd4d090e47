// Handles of the stand-in: every HANDLE it gives out points at an object that starts with a
// HandleHeader and is registered in one process-wide set, so that a stale or made-up handle is
// recognised (ERROR_INVALID_HANDLE) instead of being followed.
#pragma once

#include "platform/posix/win32_api.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace posix {

enum class HandleKind : unsigned {
    File,         // a file, pipe or character device opened by CreateFileW, or a std stream
    ScreenBuffer, // a console screen buffer (console_buffer.cpp)
    ConsoleInput, // the console input buffer (console_input.cpp)
};
inline constexpr unsigned kHandleKinds = 3;

struct HandleHeader {
    HandleKind kind;
};

// Registers an object and returns it as a HANDLE.
HANDLE RegisterHandle(HandleHeader* object);
// Removes the object from the set; the caller frees it.
void UnregisterHandle(HANDLE handle);

// Live handles found recently, readable without the registry's lock. A file is read 128 bytes
// at a time, each read a SetFilePointer and a ReadFile, so the same few handles are looked up
// over and over. A handle leaves its slot (under the lock) before it leaves the registry, so a
// handle found in its slot is registered.
inline constexpr size_t kRecentHandleSlots = 16;
inline std::atomic<HANDLE> recentHandles[kRecentHandleSlots];
inline std::atomic<HANDLE>& RecentHandleSlot(HANDLE handle) {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    return recentHandles[(bits * 0x9E3779B97F4A7C15ULL) >> 60]; // top 4 bits: 16 slots
}

// The kind of a live handle; false when the handle is not live. The second form always asks
// the registry.
bool RegisteredHandleKind(HANDLE handle, HandleKind* kind);
inline bool HandleKindOf(HANDLE handle, HandleKind* kind) {
    if (handle != nullptr && RecentHandleSlot(handle).load(std::memory_order_acquire) == handle) {
        *kind = static_cast<HandleHeader*>(handle)->kind;
        return true;
    }
    return RegisteredHandleKind(handle, kind);
}

// The object behind a live handle of the given kind, or nullptr (last error untouched).
inline HandleHeader* LookUpHandle(HANDLE handle, HandleKind kind) {
    HandleKind actual;
    if (!HandleKindOf(handle, &actual) || actual != kind) return nullptr;
    return static_cast<HandleHeader*>(handle);
}
template <class T> T* HandleAs(HANDLE handle, HandleKind kind) {
    return static_cast<T*>(LookUpHandle(handle, kind));
}

// How the handles of one kind close, called by CloseHandle: returns the CloseHandle result and
// sets the last error itself on failure. The layer that makes a kind's handles offers its
// closer, registered when the stand-in is wired (wiring/wiring.cpp), so that the registry needs
// to know no kind's file.
using HandleCloser = BOOL (*)(HANDLE handle);
void RegisterHandleCloser(HandleKind kind, HandleCloser close);

// How WriteFile writes to a handle that is not a file: the layer that makes a kind's handles
// offers its writer (a console screen buffer takes the bytes as the console's stream output),
// registered when the stand-in is wired. WriteWithHandleWriter calls the one of the handle's
// kind, which returns the WriteFile result and sets the last error itself on failure; a handle
// that is not live, or of a kind without a writer, fails with ERROR_INVALID_HANDLE.
using HandleWriter = BOOL (*)(HANDLE handle, const char* bytes, DWORD length, LPDWORD written);
void RegisterHandleWriter(HandleKind kind, HandleWriter write);
BOOL WriteWithHandleWriter(HANDLE handle, const char* bytes, DWORD length, LPDWORD written);

// The opener of the devices that CreateFileA/CreateFileW open by name ("CONIN$", "CONOUT$"):
// the standard handles' side offers it, registered when the stand-in is wired, so that the file
// side needs to know no console. It returns INVALID_HANDLE_VALUE with the last error set when no
// console can be had. Without a registered opener such a name is not found.
using DeviceOpener = HANDLE (*)(const char* device, DWORD access);
void RegisterDeviceOpener(DeviceOpener open);
HANDLE OpenDevice(const char* device, DWORD access);

} // namespace posix
