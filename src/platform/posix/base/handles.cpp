// The registry of live handles, and CloseHandle, which calls the closer registered for the
// handle's kind.
#include "handles.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace posix {
namespace {

std::mutex registryLock;

// Zero until the stand-in is wired; then each kind's closer, and the writers of the kinds that
// are no files.
constinit std::atomic<HandleCloser> closers[kHandleKinds]{};
constinit std::atomic<HandleWriter> writers[kHandleKinds]{};
constinit std::atomic<DeviceOpener> deviceOpener{nullptr};

std::unordered_set<HANDLE>& Registry() {
    static auto* live = new std::unordered_set<HANDLE>(); // lives until the process ends
    return *live;
}

} // namespace

HANDLE RegisterHandle(HandleHeader* object) {
    std::lock_guard<std::mutex> guard(registryLock);
    Registry().insert(object);
    return object;
}

void UnregisterHandle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(registryLock);
    HANDLE expected = handle;
    RecentHandleSlot(handle).compare_exchange_strong(expected, nullptr, std::memory_order_release);
    Registry().erase(handle);
}

void RegisterHandleCloser(HandleKind kind, HandleCloser close) {
    closers[static_cast<unsigned>(kind)].store(close, std::memory_order_release);
}

HandleCloser CloserOf(HandleKind kind) {
    auto index = static_cast<unsigned>(kind);
    return index < kHandleKinds ? closers[index].load(std::memory_order_acquire) : nullptr;
}

void RegisterHandleWriter(HandleKind kind, HandleWriter write) {
    writers[static_cast<unsigned>(kind)].store(write, std::memory_order_release);
}

BOOL WriteWithHandleWriter(HANDLE handle, const char* bytes, DWORD length, LPDWORD written) {
    HandleKind kind;
    HandleWriter write = nullptr;
    if (HandleKindOf(handle, &kind))
        write = writers[static_cast<unsigned>(kind)].load(std::memory_order_acquire);
    if (write == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return write(handle, bytes, length, written);
}

void RegisterDeviceOpener(DeviceOpener open) {
    deviceOpener.store(open, std::memory_order_release);
}

HANDLE OpenDevice(const char* device, DWORD access) {
    DeviceOpener open = deviceOpener.load(std::memory_order_acquire);
    if (open != nullptr) return open(device, access);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

bool RegisteredHandleKind(HANDLE handle, HandleKind* kind) {
    std::lock_guard<std::mutex> guard(registryLock);
    if (Registry().count(handle) == 0) return false;
    RecentHandleSlot(handle).store(handle, std::memory_order_release);
    *kind = static_cast<HandleHeader*>(handle)->kind;
    return true;
}

} // namespace posix

BOOL WINAPI CloseHandle(HANDLE hObject) {
    posix::HandleKind kind;
    if (!posix::HandleKindOf(hObject, &kind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    posix::HandleCloser close = posix::CloserOf(kind);
    if (close == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return close(hObject);
}
