// What the terminal is sent for one cell's UTF-16 unit: never a control code, always something
// visible in one column (cell_glyphs.cpp).
#pragma once

#include "platform/posix/base/codepage.h"
#include "platform/posix/win32_api.h"

#include <cstddef>

namespace posix {

// Longest UTF-8 text EncodeCellGlyph writes.
inline constexpr size_t kMaxGlyphBytes = 8;

// Writes the UTF-8 glyph for a cell holding `unit` into `out` and returns its length:
// - a control code (U+0000..U+001F, U+007F..U+009F): '?';
// - a lone surrogate, and formatting characters that would act on the text around them
//   (bidirectional controls, zero-width characters, BOM): U+FFFD;
// - a combining mark: the mark on a no-break space, so it takes its own cell;
// - anything else: the character itself.
size_t EncodeCellGlyph(WCHAR unit, char* out);

// Writes the UTF-8 form of the character a surrogate pair encodes; characters that would act
// on the text around them become U+FFFD.
size_t EncodeSurrogatePair(WCHAR high, WCHAR low, char* out);

inline bool IsControlUnit(WCHAR unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

} // namespace posix
