// What a test's own program knows of its platform: what it does first, before it uses the
// platform (on POSIX systems the stand-in is wired, as the program's entry does before its
// wmain; on Windows the real API needs nothing), and whether it runs under Wine.
#pragma once

#include <string>
#include <vector>

void ReadyTestPlatform();
// Whether the tests run under Wine rather than on Windows itself (never on a POSIX system). Tests
// use it to skip a check, with the reason, where Wine departs from Windows' documented
// behaviour; the program does not.
bool RunningUnderWine();

// The process-wide state of the platform that a test may change and must put back
// (process_state_check.cpp checks it around every test):
// the environment, as "NAME=value" entries in UTF-8, sorted;
std::vector<std::string> EnvironmentEntries();
// one variable set to `value`, or removed where it is nullptr;
void SetEnvironmentEntry(const std::string& name, const std::string* value);
// and the stand-in's system-call table (which the fault injector swaps too), whether every entry
// is the real call again; a Windows test program has no such table.
bool SystemCallsAreReal();
void PutRealSystemCallsBack();
