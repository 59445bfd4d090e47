// The one table of the glyphs that stand for control code units in console cells.
#include "console/control_glyphs.h"

namespace {

// Code page 437's glyphs for 0x00..0x1F, as a console window shows them; NUL is a blank.
constexpr WCHAR C0Glyphs[32] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr WCHAR House = u'\u2302'; // code page 437's glyph for 0x7F

// Left-to-right and right-to-left marks, embeddings and overrides, isolates.
bool ReordersText(WCHAR unit) {
    return unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

} // namespace

WCHAR ControlGlyphOf(WCHAR unit) {
    if (unit < 0x20) return C0Glyphs[unit];
    if (unit == 0x7F) return House;
    if ((unit >= 0x80 && unit <= 0x9F) || ReordersText(unit)) return u'?';
    return unit;
}
