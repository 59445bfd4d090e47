// Test hook: a console drawn onto a descriptor that need not be a terminal.
#pragma once

#include "platform/win32.h"

namespace posix {

// Makes a console whose terminal is `fd` with the given size (not queried from the descriptor,
// which may be a pipe), sent UTF-8 or (`utf8` false) ASCII only, and returns a new handle to
// its screen buffer.
HANDLE AttachRendererForTest(int fd, SHORT rows, SHORT columns, bool utf8 = true);

} // namespace posix
