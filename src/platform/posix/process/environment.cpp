// The process environment and the small process services of start-up: environment variables,
// the version query, the message box, COM and thread-local slots.
#include "platform/posix/base/codepage.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/process/internal/data_folder.h"
#include "platform/posix/win32_api.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

std::u16string_view TextOf(LPCWSTR text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// The variable's value, or null when it is not set. LOCALAPPDATA, which Windows always sets,
// is the per-user data folder where the environment does not set it or sets it empty, as
// Windows holds no variable with an empty value (*standIn holds the folder then).
const char* ValueOf(const std::string& name, std::string* standIn) {
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (name != "LOCALAPPDATA" || (value != nullptr && *value != '\0')) return value;
    *standIn = posix::PerUserDataFolder();
    return standIn->empty() ? nullptr : standIn->c_str();
}

// ---------------------------------------------------------------------------------------------
// Thread-local slots
// ---------------------------------------------------------------------------------------------

// As many slots as Windows offers (TLS_MINIMUM_AVAILABLE plus the expansion slots).
constexpr DWORD kTlsSlots = 1088;

struct TlsTable {
    std::mutex lock;
    pthread_key_t keys[kTlsSlots];
    bool used[kTlsSlots] = {};
};

TlsTable& Tls() {
    static auto* table = new TlsTable(); // lives until the process ends
    return *table;
}

bool TlsKey(DWORD index, pthread_key_t* key) {
    TlsTable& table = Tls();
    std::lock_guard<std::mutex> guard(table.lock);
    if (index >= kTlsSlots || !table.used[index]) return false;
    *key = table.keys[index];
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Environment variables: names and values are UTF-8 in the process environment. A value's bytes
// that are not UTF-8 are carried as lone surrogates (SystemBytesToUtf16), so that a file name
// made from the value names the same bytes again; never another file whose name is U+FFFD. An
// unset or empty LOCALAPPDATA reads as the per-user data folder.
// ---------------------------------------------------------------------------------------------

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    std::string name = posix::Utf16ToUtf8(TextOf(lpName));
    std::string standIn;
    const char* value = ValueOf(name, &standIn);
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::u16string text = posix::SystemBytesToUtf16(value);
    DWORD length = static_cast<DWORD>(text.size());
    if (lpBuffer == nullptr || nSize <= length) return length + 1; // room needed, terminator too
    std::memcpy(lpBuffer, text.data(), text.size() * sizeof(WCHAR));
    lpBuffer[length] = 0;
    if (length == 0) SetLastError(ERROR_SUCCESS); // set but empty: 0 is no failure here
    return length;
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
    std::string name = posix::Utf16ToUtf8(TextOf(lpName));
    if (name.empty() || name.find('=') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int result = lpValue == nullptr
                     ? unsetenv(name.c_str())
                     : setenv(name.c_str(), posix::Utf16ToSystemBytes(TextOf(lpValue)).c_str(), 1);
    if (result != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Version, message box, COM
// ---------------------------------------------------------------------------------------------

// The NT family, version 10.0. The size field must name OSVERSIONINFOA or OSVERSIONINFOEXA,
// as on Windows; any other size fails with ERROR_INSUFFICIENT_BUFFER.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    if (lpVersionInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = size;
    info.dwMajorVersion = 10;
    info.dwMinorVersion = 0;
    info.dwBuildNumber = 19045;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.wProductType = VER_NT_WORKSTATION;
    std::memcpy(lpVersionInformation, &info, size);
    return TRUE;
}

// There is no window to show: the text goes to standard error, and the box counts as
// dismissed with OK at once.
int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT) {
    std::string line;
    if (lpCaption != nullptr) line = std::string(lpCaption) + ": ";
    line += lpText != nullptr ? lpText : "";
    line += '\n';
    (void)!posix::sys.write(2, line.data(), line.size());
    return IDOK;
}

HRESULT WINAPI CoInitialize(LPVOID) {
    return S_OK;
}

void WINAPI CoUninitialize(void) {}

// ---------------------------------------------------------------------------------------------
// Thread-local slots, over pthread keys
// ---------------------------------------------------------------------------------------------

DWORD WINAPI TlsAlloc(void) {
    TlsTable& table = Tls();
    std::lock_guard<std::mutex> guard(table.lock);
    for (DWORD index = 0; index < kTlsSlots; index++) {
        if (table.used[index]) continue;
        if (pthread_key_create(&table.keys[index], nullptr) != 0) break;
        table.used[index] = true;
        return index;
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
    TlsTable& table = Tls();
    std::lock_guard<std::mutex> guard(table.lock);
    if (dwTlsIndex >= kTlsSlots || !table.used[dwTlsIndex]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_key_delete(table.keys[dwTlsIndex]);
    table.used[dwTlsIndex] = false;
    return TRUE;
}

// On success the last error is cleared, as Windows does, so that a stored null can be told
// from a failure.
LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
    pthread_key_t key;
    if (!TlsKey(dwTlsIndex, &key)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific(key);
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    pthread_key_t key;
    if (!TlsKey(dwTlsIndex, &key) || pthread_setspecific(key, lpTlsValue) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
