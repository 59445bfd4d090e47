// The real Win32 API is ready as the process starts; Wine is told by its own export of ntdll.
#include "test_platform.h"

#include "platform/win32.h"

#include <algorithm>

void ReadyTestPlatform() {}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

std::string Utf8Of(const WCHAR* units, int count) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, units, count, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, units, count, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::wstring WideOf(const std::string& text) {
    int count = static_cast<int>(text.size());
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), count, nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), count, wide.data(), units);
    return wide;
}

} // namespace

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    WCHAR* block = GetEnvironmentStringsW();
    for (const WCHAR* entry = block; entry != nullptr && *entry != 0;) {
        int count = static_cast<int>(wcslen(entry));
        entries.push_back(Utf8Of(entry, count));
        entry += count + 1;
    }
    if (block != nullptr) FreeEnvironmentStringsW(block);
    std::sort(entries.begin(), entries.end());
    return entries;
}

void SetEnvironmentEntry(const std::string& name, const std::string* value) {
    std::wstring wideValue = value != nullptr ? WideOf(*value) : std::wstring();
    SetEnvironmentVariableW(WideOf(name).c_str(), value != nullptr ? wideValue.c_str() : nullptr);
}

bool SystemCallsAreReal() {
    return true;
}

void PutRealSystemCallsBack() {}
