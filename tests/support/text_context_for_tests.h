// Test-only access to the thread's text context: stands in for a system with another ANSI code
// page (UTF-8, say) without changing what start-up does.
#pragma once

#include "platform/win32.h"

// Creates the context if needed and sets its code page.
void SetTextCodePageForTesting(UINT codePage);
