// Console control events inside the stand-in: what process.cpp offers console_input.cpp.
#pragma once

#include "platform/posix/win32_api.h"

namespace posix {

// Once per process: starts the thread that runs the console control handlers, turns SIGINT,
// SIGQUIT, SIGHUP and SIGTERM into control events for it, and makes a normal exit and every
// other signal that ends the process put the terminal back. Called when a terminal is taken
// over and when a handler is added.
void StartControlEvents();

// Hands a control event to the control thread, as a signal would, and returns at once. After
// CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT and CTRL_SHUTDOWN_EVENT that thread ends the process.
// False when the control thread could not be started.
bool PostControlEvent(DWORD event);

// Exit codes of the stand-in for processes that a control event ends (Windows uses
// STATUS_CONTROL_C_EXIT, 0xC000013A, which a POSIX exit status cannot hold).
inline constexpr int kControlCExitCode = 130;
inline constexpr int kClosedExitCode = 255;

} // namespace posix
