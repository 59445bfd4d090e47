// Conversions between text values and UTF-16, in the text code page that start-up fixes in the
// thread's context (CP_ACP, the system ANSI code page).
#pragma once

#include "base/text.h"

// MultiByteToWideChar with MB_PRECOMPOSED (made again without the flag where the code page
// rejects it, as a UTF-8 ANSI code page does). Empty on failure or when nothing converts.
WideText AnsiToWide(const Text& text);
// WideCharToMultiByte with no flags and no default character: best-fit, else the code page's
// default character. Empty on failure.
Text WideToAnsi(const WCHAR* units, int count);
inline Text WideToAnsi(const WideText& text) {
    return WideToAnsi(text.data(), static_cast<int>(text.size()));
}

// The per-thread context that holds the text code page. CreateTextContext gives false when no
// thread-local slot or no memory can be had.
bool CreateTextContext();
void ReleaseTextContext();
UINT TextCodePage();
