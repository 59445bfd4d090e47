// The standard handles' side as the top of the stand-in sees it: what it offers the hooks of
// the layers below it (wired in wiring/wiring.cpp).
#pragma once

#include "platform/posix/win32_api.h"

namespace posix {

// True once the process has a console: a terminal behind standard output or standard error
// (looked at once, on first use), standard input a terminal, or one made by AllocConsole.
bool ConsoleAllocated();

// "CONIN$" and "CONOUT$", which CreateFileA/CreateFileW hand over: a console handle, or
// INVALID_HANDLE_VALUE with the last error set when no console can be had.
HANDLE OpenConsoleDevice(const char* device, DWORD access);

} // namespace posix
