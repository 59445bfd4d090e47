// What a test's own program knows of its platform: what it does first, before it uses the
// platform (on POSIX systems the stand-in is wired, as the program's entry does before its
// wmain; on Windows the real API needs nothing), and whether it runs under Wine.
#pragma once

void ReadyTestPlatform();
// Whether the tests run under Wine rather than on Windows itself (never on a POSIX system). Tests
// use it to skip a check, with the reason, where Wine departs from Windows' documented
// behaviour; the program does not.
bool RunningUnderWine();
