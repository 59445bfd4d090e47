// What a test's own program does first, before it uses the platform: on POSIX systems the
// stand-in is wired (as the program's entry does before its wmain); on Windows the real API
// needs nothing.
#pragma once

void ReadyTestPlatform();
