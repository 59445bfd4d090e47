// What a console cell holds for a unit the program writes: every control code unit becomes the
// visible glyph a console window shows for it, so that no text written to the screen can act on
// whatever displays the console (a terminal that a console forwards its cells to takes C0 and
// C1 units, and units that reorder text, as commands).
#pragma once

#include "platform/win32.h"

// The unit a cell shows for `unit`:
// - U+0001..U+001F: the glyphs of code page 437 (U+263A for 0x01 ... U+25BC for 0x1F);
// - U+0000: a blank;
// - U+007F: U+2302, code page 437's glyph for 0x7F;
// - U+0080..U+009F, and the formatting characters that reorder or hide text (U+200E, U+200F,
//   U+202A..U+202E, U+2066..U+2069): '?';
// - anything else: the unit itself.
WCHAR ControlGlyphOf(WCHAR unit);

inline WCHAR CellUnitOf(WCHAR unit) {
    if (unit >= 0x20 && unit < 0x7F) return unit; // printable ASCII, the common case
    return ControlGlyphOf(unit);
}
