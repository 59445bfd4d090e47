// Everything the program shows goes into the console screen buffer cell by cell: each unit is
// placed at the cursor with CellAttribute, a control character as the glyph a console window
// shows for it (control_glyphs.h), never acted on, and this layer does its own wrapping at the
// right edge and scrolling at the bottom.
#pragma once

#include "base/text.h"

#include <cstdint>

struct ConsoleOutputState {
    HANDLE OutputHandle = nullptr; // screen buffer that every call addresses
    uint32_t TextColour = 7;
    uint32_t BackColour = 0;
    uint8_t PendingWrap = 0; // 0xFF: a write ended in the buffer's last cell
    CONSOLE_CURSOR_INFO CursorShape = {10, TRUE};
    uint32_t CursorOverridden = 0; // console visibility differs from CursorShape
};

extern ConsoleOutputState ConsoleOutput;

WORD CellAttribute();

void ClearScreen();
void PrintText(const Text& text);
void PrintLineEnd();
void WriteCells(const WCHAR* units, int count);
// The cursor (console_cursor.cpp).
void SetCursor(int32_t column, int32_t row); // 1-based
void CursorBack();
// Shows or hides the cursor for a while, whatever CursorShape wants, until RestoreCursor.
void OverrideCursorVisibility(BOOL visible);
// Gives the cursor CursorShape's visibility again after an override.
void RestoreCursor();
void ScrollUp();
