// The one mapping from Windows last-error codes to the program's error numbers.
#pragma once

#include "base/error_state.h"
#include "platform/win32.h"

// Codes 0 to 39 come from a table of 40 entries; above that only 87 and 112 have numbers of
// their own, and every other code (0 included, which callers treat as success) gives
// PathFileAccessError.
ErrorNumberValue ErrorNumberForCode(DWORD code);
