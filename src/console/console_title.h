// The console window's title: the run shows its progress there, and the title the console had
// before is put back on the way out of the process. Windows shows the title in the window's
// title bar and on its taskbar button, a terminal in its tab; no cell of the screen changes.
#pragma once

#include "platform/win32.h"

// Sets the console's title. The first time, the title the console has is kept for
// RestoreConsoleTitle; when it cannot be read, the title is left alone from then on.
void ShowConsoleTitle(const WCHAR* title);
// Puts the kept title back, when ShowConsoleTitle changed it. Safe to call more than once.
void RestoreConsoleTitle();
