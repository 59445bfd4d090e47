// Start-up: the platform check, the console set-up and the start values, done once before the
// Filter run. Each step is its own procedure so that the set-up can be exercised on its own.
#pragma once

#include "platform/win32.h"

// Refuses platforms outside the NT family: a message box, then exit code 255.
void CheckPlatform();
// Standard handles, KeyboardHandle, OutputHandle, console modes, the control handler and the
// cursor shape. Without a keyboard (no console, no terminal) a line on standard error says so
// and the process ends with 255, before anything is set up.
void SetUpConsole();
// CursorShape from OutputHandle, else from standard output; size 10 and visible (applied to
// OutputHandle) when neither gives a shape.
void CaptureCursorShape(HANDLE standardOutput);
// LogFolder empty and the console output state's colours and flags as a run begins.
void GiveStartValues();
// The whole start-up in order; ends the process with 255 where start-up cannot go on.
void StartUp();
