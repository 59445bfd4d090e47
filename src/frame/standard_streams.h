// Lines the frame writes to standard output or standard error itself, outside the console:
// the answer to the command line, a refused command line, a start-up without a console.
#pragma once

#include "platform/win32.h"

// Writes the text to the standard handle (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE), each "\n" as
// the system's line end, however many pieces the handle takes it in; true when all of it was
// written. A handle that is not open, or takes nothing, gives false.
bool WriteToStandardStream(DWORD standardHandle, const char* text);
