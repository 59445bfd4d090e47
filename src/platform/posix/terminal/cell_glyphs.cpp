// Glyphs for cell units that must not reach a terminal as they are.
#include "internal/cell_glyphs.h"
#include "platform/posix/base/codepage.h"

namespace posix {
namespace {

// The glyphs of code page 437 for the bytes 0x00..0x1F, as a Windows console shows them;
// NUL shows as a blank.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr char32_t kHouse = U'\u2302'; // code page 437's glyph for 0x7F
constexpr char32_t kNoBreakSpace = U'\u00A0';

struct Range {
    char32_t first, last;
};

// Characters that change how the text around them is shown (direction, joining, invisible
// breaks) or that no terminal draws.
constexpr Range kFormatting[] = {
    {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x206F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE007F}, {0xE0080, 0xE0FFF},
};

// Marks that terminals put on the character before them instead of into a cell of their own.
constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

template <size_t N> bool InRanges(const Range (&ranges)[N], char32_t c) {
    for (const Range& range : ranges) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

size_t EncodeCharacter(char32_t c, char* out) {
    if (InRanges(kFormatting, c)) return EncodeUtf8(kReplacementCharacter, out);
    if (InRanges(kCombining, c)) {
        size_t length = EncodeUtf8(kNoBreakSpace, out);
        return length + EncodeUtf8(c, out + length);
    }
    return EncodeUtf8(c, out);
}

} // namespace

size_t EncodeCellGlyph(WCHAR unit, char* out) {
    if (unit < 0x20) return EncodeUtf8(kControlGlyphs[unit], out);
    if (unit == 0x7F) return EncodeUtf8(kHouse, out);
    if ((unit >= 0x80 && unit <= 0x9F) || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        return EncodeUtf8(kReplacementCharacter, out);
    }
    return EncodeCharacter(unit, out);
}

size_t EncodeSurrogatePair(WCHAR high, WCHAR low, char* out) {
    char32_t c = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                 (static_cast<char32_t>(low) - 0xDC00);
    return EncodeCharacter(c, out);
}

} // namespace posix
