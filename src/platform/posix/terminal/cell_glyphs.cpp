// The last guard between a cell and the terminal: what a cell unit that must not reach a
// terminal as it is goes out as. The console output layer has already put the console's glyphs
// into the cells in place of control units; a control unit that comes here all the same (a
// cell written through the console API by other code) goes out as '?'.
#include "internal/cell_glyphs.h"
#include "platform/posix/base/codepage.h"

namespace posix {
namespace {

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
    if (IsControlUnit(unit)) {
        out[0] = '?';
        return 1;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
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
