// The real Win32 API is ready as the process starts; Wine is told by its own export of ntdll.
#include "test_platform.h"

#include "platform/win32.h"

void ReadyTestPlatform() {}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
