// The stand-in is wired as the program's own entry wires it; a POSIX system is never Wine.
#include "test_platform.h"

#include "platform/posix/base/syscalls.h"
#include "platform/posix/wiring/wiring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern char** environ;

void ReadyTestPlatform() {
    posix::WireStandIn();
}

bool RunningUnderWine() {
    return false;
}

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    std::sort(entries.begin(), entries.end());
    return entries;
}

void SetEnvironmentEntry(const std::string& name, const std::string* value) {
    if (value == nullptr)
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value->c_str(), 1);
}

bool SystemCallsAreReal() {
    posix::SystemCalls table = posix::sys;
    posix::ResetSystemCalls();
    bool real = std::memcmp(&table, &posix::sys, sizeof table) == 0;
    posix::sys = table;
    return real;
}

void PutRealSystemCallsBack() {
    posix::ResetSystemCalls();
}
