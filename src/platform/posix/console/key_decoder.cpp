// Terminal bytes to console key events: the key table and the decoder that reads it.
#include "internal/key_decoder.h"
#include "platform/posix/base/codepage.h"

#include <cstring>

namespace posix {
namespace {

constexpr int kNoCtrl = -1;
constexpr unsigned char kEsc = 0x1B;

// ---------------------------------------------------------------------------------------------
// The key table
// ---------------------------------------------------------------------------------------------
// Order matters only where two rows claim one byte: Enter, Backspace and Tab come first, so that
// CR, LF, 0x08 and 0x09 are those keys and not Ctrl+M, Ctrl+J, Ctrl+H and Ctrl+I (the letter
// rows leave those Ctrl bytes out). Ctrl+[ is ESC, which the decoder handles before the table.

// clang-format off
#define LETTER(ch, scan, ctrl) \
    {#ch, scan, WORD(#ch[0] - 'a' + 'A'), WCHAR(#ch[0]), WCHAR(#ch[0] - 'a' + 'A'), ctrl, false, {}}
#define CHARKEY(name, scan, vk, plain, shifted, ctrl) \
    {name, scan, vk, WCHAR(plain), WCHAR(shifted), ctrl, false, {}}
#define GREYKEY(name, scan, vk, ...) {name, scan, vk, 0, 0, kNoCtrl, true, {__VA_ARGS__}}
#define FKEY(n, scan, ...) {"F" #n, scan, WORD(VK_F1 + n - 1), 0, 0, kNoCtrl, false, {__VA_ARGS__}}

const KeyRow kKeyTable[] = {
    {"Enter", 0x1C, VK_RETURN, 13, 0, kNoCtrl, false, {{"\n", 0}, {"\x1bOM", 0}}},
    {"Backspace", 0x0E, VK_BACK, 8, 0, kNoCtrl, false, {{"\x7f", 0}}},
    {"Tab", 0x0F, VK_TAB, 9, 9, kNoCtrl, false, {{"\x1b[Z", SHIFT_PRESSED}}},
    {"Esc", 0x01, VK_ESCAPE, 27, 0, kNoCtrl, false, {}},
    CHARKEY("Space", 0x39, VK_SPACE, ' ', ' ', 0x00),
    // Letters: the rows Q..P, A..L and Z..M of a US keyboard.
    LETTER(q, 0x10, 0x11),
    LETTER(w, 0x11, 0x17),
    LETTER(e, 0x12, 0x05),
    LETTER(r, 0x13, 0x12),
    LETTER(t, 0x14, 0x14),
    LETTER(y, 0x15, 0x19),
    LETTER(u, 0x16, 0x15),
    LETTER(i, 0x17, kNoCtrl),
    LETTER(o, 0x18, 0x0F),
    LETTER(p, 0x19, 0x10),
    LETTER(a, 0x1E, 0x01),
    LETTER(s, 0x1F, 0x13),
    LETTER(d, 0x20, 0x04),
    LETTER(f, 0x21, 0x06),
    LETTER(g, 0x22, 0x07),
    LETTER(h, 0x23, kNoCtrl),
    LETTER(j, 0x24, kNoCtrl),
    LETTER(k, 0x25, 0x0B),
    LETTER(l, 0x26, 0x0C),
    LETTER(z, 0x2C, 0x1A),
    LETTER(x, 0x2D, 0x18),
    LETTER(c, 0x2E, 0x03),
    LETTER(v, 0x2F, 0x16),
    LETTER(b, 0x30, 0x02),
    LETTER(n, 0x31, 0x0E),
    LETTER(m, 0x32, kNoCtrl),
    // The digit row.
    CHARKEY("1", 0x02, '1', '1', '!', kNoCtrl),
    CHARKEY("2", 0x03, '2', '2', '@', kNoCtrl),
    CHARKEY("3", 0x04, '3', '3', '#', kNoCtrl),
    CHARKEY("4", 0x05, '4', '4', '$', kNoCtrl),
    CHARKEY("5", 0x06, '5', '5', '%', kNoCtrl),
    CHARKEY("6", 0x07, '6', '6', '^', 0x1E),
    CHARKEY("7", 0x08, '7', '7', '&', kNoCtrl),
    CHARKEY("8", 0x09, '8', '8', '*', kNoCtrl),
    CHARKEY("9", 0x0A, '9', '9', '(', kNoCtrl),
    CHARKEY("0", 0x0B, '0', '0', ')', kNoCtrl),
    // Punctuation keys.
    CHARKEY("Minus", 0x0C, VK_OEM_MINUS, '-', '_', 0x1F),
    CHARKEY("Equals", 0x0D, VK_OEM_PLUS, '=', '+', kNoCtrl),
    CHARKEY("LeftBracket", 0x1A, VK_OEM_4, '[', '{', kNoCtrl),
    CHARKEY("RightBracket", 0x1B, VK_OEM_6, ']', '}', 0x1D),
    CHARKEY("Semicolon", 0x27, VK_OEM_1, ';', ':', kNoCtrl),
    CHARKEY("Quote", 0x28, VK_OEM_7, '\'', '"', kNoCtrl),
    CHARKEY("Backquote", 0x29, VK_OEM_3, '`', '~', kNoCtrl),
    CHARKEY("Backslash", 0x2B, VK_OEM_5, '\\', '|', 0x1C),
    CHARKEY("Comma", 0x33, VK_OEM_COMMA, ',', '<', kNoCtrl),
    CHARKEY("Period", 0x34, VK_OEM_PERIOD, '.', '>', kNoCtrl),
    CHARKEY("Slash", 0x35, VK_OEM_2, '/', '?', kNoCtrl),
    // The grey keys: CSI and SS3 forms (xterm normal and application cursor modes), and the
    // vt220 / rxvt / Linux-console "~" forms.
    GREYKEY("Up", 0x48, VK_UP, {"\x1b[A", 0}, {"\x1bOA", 0}),
    GREYKEY("Down", 0x50, VK_DOWN, {"\x1b[B", 0}, {"\x1bOB", 0}),
    GREYKEY("Right", 0x4D, VK_RIGHT, {"\x1b[C", 0}, {"\x1bOC", 0}),
    GREYKEY("Left", 0x4B, VK_LEFT, {"\x1b[D", 0}, {"\x1bOD", 0}),
    GREYKEY("Home", 0x47, VK_HOME, {"\x1b[H", 0}, {"\x1bOH", 0}, {"\x1b[1~", 0}, {"\x1b[7~", 0}),
    GREYKEY("End", 0x4F, VK_END, {"\x1b[F", 0}, {"\x1bOF", 0}, {"\x1b[4~", 0}, {"\x1b[8~", 0}),
    GREYKEY("PageUp", 0x49, VK_PRIOR, {"\x1b[5~", 0}),
    GREYKEY("PageDown", 0x51, VK_NEXT, {"\x1b[6~", 0}),
    GREYKEY("Insert", 0x52, VK_INSERT, {"\x1b[2~", 0}),
    GREYKEY("Delete", 0x53, VK_DELETE, {"\x1b[3~", 0}),
    // Function keys: SS3 (xterm), CSI "~" (vt220), "[[" (Linux console), CSI letter (xterm with
    // a modifier, e.g. Shift+F1 = ESC [ 1 ; 2 P).
    FKEY(1, 0x3B, {"\x1bOP", 0}, {"\x1b[11~", 0}, {"\x1b[[A", 0}, {"\x1b[P", 0}),
    FKEY(2, 0x3C, {"\x1bOQ", 0}, {"\x1b[12~", 0}, {"\x1b[[B", 0}, {"\x1b[Q", 0}),
    FKEY(3, 0x3D, {"\x1bOR", 0}, {"\x1b[13~", 0}, {"\x1b[[C", 0}, {"\x1b[R", 0}),
    FKEY(4, 0x3E, {"\x1bOS", 0}, {"\x1b[14~", 0}, {"\x1b[[D", 0}, {"\x1b[S", 0}),
    FKEY(5, 0x3F, {"\x1b[15~", 0}, {"\x1b[[E", 0}),
    FKEY(6, 0x40, {"\x1b[17~", 0}),
    FKEY(7, 0x41, {"\x1b[18~", 0}),
    FKEY(8, 0x42, {"\x1b[19~", 0}),
    FKEY(9, 0x43, {"\x1b[20~", 0}),
    FKEY(10, 0x44, {"\x1b[21~", 0}),
    FKEY(11, 0x57, {"\x1b[23~", 0}),
    FKEY(12, 0x58, {"\x1b[24~", 0}),
};

// clang-format on
#undef LETTER
#undef CHARKEY
#undef GREYKEY
#undef FKEY

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

KEY_EVENT_RECORD KeyRecord(WORD scan, WORD vk, WCHAR ch, DWORD state) {
    KEY_EVENT_RECORD key{};
    key.bKeyDown = TRUE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = vk;
    key.wVirtualScanCode = scan;
    key.uChar.UnicodeChar = ch;
    key.dwControlKeyState = state;
    return key;
}

// Appends a key-down and a key-up for one UTF-16 unit.
void AppendPress(DecodedKey* out, const KEY_EVENT_RECORD& down) {
    for (BOOL isDown : {TRUE, FALSE}) {
        INPUT_RECORD& record = out->records[out->count++];
        record = INPUT_RECORD{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent = down;
        record.Event.KeyEvent.bKeyDown = isDown;
    }
}

void AppendRowPress(DecodedKey* out, const KeyRow& row, WCHAR ch, DWORD state) {
    if (row.enhanced) state |= ENHANCED_KEY;
    AppendPress(out, KeyRecord(row.scanCode, row.virtualKey, ch, state));
}

DecodeStatus Took(size_t* used, size_t length) {
    *used = length;
    return DecodeStatus::Decoded;
}

const KeyRow& EscRow() {
    static const KeyRow* esc = [] {
        for (const KeyRow& row : kKeyTable) {
            if (row.virtualKey == VK_ESCAPE) return &row;
        }
        return &kKeyTable[0];
    }();
    return *esc;
}

void AddControlState(DecodedKey* out, DWORD state) {
    for (size_t i = 0; i < out->count; i++)
        out->records[i].Event.KeyEvent.dwControlKeyState |= state;
}

// ---------------------------------------------------------------------------------------------
// Single bytes and UTF-8 characters
// ---------------------------------------------------------------------------------------------

// The row and modifier that a single byte below 0x80 stands for.
const KeyRow* FindByteForm(unsigned char byte, DWORD* state, WCHAR* ch) {
    for (const KeyRow& row : kKeyTable) {
        if (row.plain != 0 && row.plain == byte && byte != kEsc) {
            *state = 0, *ch = row.plain;
            return &row;
        }
        if (row.shifted != 0 && row.shifted == byte && row.shifted != row.plain) {
            *state = SHIFT_PRESSED, *ch = row.shifted;
            return &row;
        }
        if (row.ctrlByte == byte) {
            *state = LEFT_CTRL_PRESSED, *ch = byte;
            return &row;
        }
        for (const KeySequence& form : row.sequences) {
            if (form.bytes != nullptr && form.bytes[0] == char(byte) && form.bytes[1] == 0) {
                *state = form.controlState, *ch = row.plain;
                return &row;
            }
        }
    }
    return nullptr;
}

// A character beyond ASCII: no key of a US keyboard types it, so scan code 0 and VK_PACKET,
// one press per UTF-16 unit.
void AppendCharacter(DecodedKey* out, char32_t cp) {
    char16_t units[2];
    size_t count = EncodeUtf16(cp, units);
    for (size_t i = 0; i < count; ++i)
        AppendPress(out, KeyRecord(0, VK_PACKET, units[i], 0));
}

// One UTF-8 character, or U+FFFD for a maximal invalid subpart.
DecodeStatus DecodeUtf8(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                        size_t* used) {
    char32_t cp = 0;
    bool valid = false;
    bool incomplete = false;
    size_t length = DecodeUtf8(b, n, Utf8Pieces::MaximalSubparts, &cp, &valid, &incomplete);
    if (incomplete && !paused) return DecodeStatus::NeedMoreBytes;
    AppendCharacter(out, valid ? cp : kReplacementCharacter);
    return Took(used, length);
}

// A key that does not start with ESC: one byte below 0x80, or one UTF-8 character.
DecodeStatus DecodePlain(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                         size_t* used) {
    if (b[0] >= 0x80) return DecodeUtf8(b, n, paused, out, used);
    DWORD state = 0;
    WCHAR ch = 0;
    const KeyRow* row = FindByteForm(b[0], &state, &ch);
    if (row != nullptr) AppendRowPress(out, *row, ch, state);
    return Took(used, 1);
}

// ---------------------------------------------------------------------------------------------
// Escape sequences
// ---------------------------------------------------------------------------------------------

enum class Scan { Complete, Incomplete, Malformed };

constexpr size_t kLongestSequence = 32;

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// Finds the end of "ESC [ params intermediates final", or of the Linux console's "ESC [ [ X".
Scan ScanCsi(const unsigned char* b, size_t n, size_t* length) {
    size_t i = 2;
    if (i < n && b[i] == '[') {
        if (i + 1 >= n) return Scan::Incomplete;
        *length = i + 2;
        return InRange(b[i + 1], 0x40, 0x7E) ? Scan::Complete : Scan::Malformed;
    }
    while (i < n && InRange(b[i], 0x30, 0x3F))
        i++;
    while (i < n && InRange(b[i], 0x20, 0x2F))
        i++;
    if (i >= kLongestSequence) return Scan::Malformed;
    if (i >= n) return Scan::Incomplete;
    if (!InRange(b[i], 0x40, 0x7E)) return Scan::Malformed;
    *length = i + 1;
    return Scan::Complete;
}

// Finds the end of "ESC O [modifier digits] final".
Scan ScanSs3(const unsigned char* b, size_t n, size_t* length) {
    size_t i = 2;
    while (i < n && InRange(b[i], '0', '9'))
        i++;
    if (i >= kLongestSequence) return Scan::Malformed;
    if (i >= n) return Scan::Incomplete;
    if (!InRange(b[i], 0x40, 0x7E)) return Scan::Malformed;
    *length = i + 1;
    return Scan::Complete;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
DWORD ModifierState(unsigned value) {
    if (value < 2) return 0;
    unsigned bits = value - 1;
    DWORD state = 0;
    if (bits & 1) state |= SHIFT_PRESSED;
    if (bits & (2 | 8)) state |= LEFT_ALT_PRESSED;
    if (bits & 4) state |= LEFT_CTRL_PRESSED;
    return state;
}

// A complete sequence brought to the form the table lists: the modifier parameter taken out
// (and the "1" that xterm puts before it for letter-final keys). False: not a key's shape.
bool CanonicalForm(const unsigned char* b, size_t length, char* form, DWORD* state) {
    std::memcpy(form, b, length);
    form[length] = 0;
    *state = 0;
    if (length == 4 && b[2] == '[') return true; // Linux console F1..F5
    unsigned char final = b[length - 1];
    unsigned numbers[2] = {0, 0};
    size_t digits[2] = {0, 0};
    size_t field = 0;
    for (size_t i = 2; i + 1 < length; i++) {
        if (b[i] == ';' && field == 0 && b[1] == '[') {
            field = 1;
        } else if (InRange(b[i], '0', '9') && numbers[field] < 1000) {
            numbers[field] = numbers[field] * 10 + unsigned(b[i] - '0');
            digits[field]++;
        } else {
            return false; // private markers, intermediates, a third field
        }
    }
    if (b[1] == 'O') { // SS3: any digits are the modifier
        *state = ModifierState(numbers[0]);
        std::memcpy(form, "\x1bO", 2);
        form[2] = char(final), form[3] = 0;
        return true;
    }
    if (field == 1 && digits[1] == 0) return false;
    *state = ModifierState(numbers[1]);
    if (final == '~') {
        if (digits[0] == 0) return false;
        size_t end = 2 + digits[0];
        std::memcpy(form, b, end);
        form[end] = '~', form[end + 1] = 0;
        return true;
    }
    if (digits[0] != 0 && numbers[0] != 1) return false; // e.g. a cursor position report
    form[2] = char(final), form[3] = 0;
    return true;
}

const KeyRow* FindSequence(const char* form, DWORD* impliedState) {
    for (const KeyRow& row : kKeyTable) {
        for (const KeySequence& sequence : row.sequences) {
            if (sequence.bytes != nullptr && std::strcmp(sequence.bytes, form) == 0) {
                *impliedState = sequence.controlState;
                return &row;
            }
        }
    }
    return nullptr;
}

// A complete CSI or SS3 sequence: its key, or no record when it names none.
DecodeStatus DecodeSequence(const unsigned char* b, size_t length, DecodedKey* out, size_t* used) {
    char form[kLongestSequence + 2];
    DWORD state = 0, implied = 0;
    if (!CanonicalForm(b, length, form, &state)) return Took(used, length);
    const KeyRow* row = FindSequence(form, &implied);
    if (row == nullptr) return Took(used, length);
    state |= implied;
    WCHAR ch = (state & SHIFT_PRESSED) && row->shifted != 0 ? row->shifted : row->plain;
    AppendRowPress(out, *row, ch, state);
    return Took(used, length);
}

DecodeStatus DecodeKeyAt(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                         size_t* used);

// ESC followed by a key: that key with Alt.
DecodeStatus DecodeAlt(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                       size_t* used) {
    DecodeStatus status = DecodePlain(b + 1, n - 1, paused, out, used);
    if (status == DecodeStatus::NeedMoreBytes) return status;
    AddControlState(out, LEFT_ALT_PRESSED);
    return Took(used, *used + 1);
}

// ESC ESC: Alt with the escape sequence that follows, or Alt+Esc.
DecodeStatus DecodeDoubleEscape(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                                size_t* used) {
    if (n == 2 && !paused) return DecodeStatus::NeedMoreBytes;
    if (n > 2 && (b[2] == '[' || b[2] == 'O')) {
        DecodeStatus status = DecodeKeyAt(b + 1, n - 1, paused, out, used);
        if (status == DecodeStatus::NeedMoreBytes) return status;
        AddControlState(out, LEFT_ALT_PRESSED);
        return Took(used, *used + 1);
    }
    AppendRowPress(out, EscRow(), EscRow().plain, LEFT_ALT_PRESSED);
    return Took(used, 2);
}

DecodeStatus DecodeEscape(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                          size_t* used) {
    if (n == 1) {
        if (!paused) return DecodeStatus::NeedMoreBytes;
        AppendRowPress(out, EscRow(), EscRow().plain, 0);
        return Took(used, 1);
    }
    if (b[1] == kEsc) return DecodeDoubleEscape(b, n, paused, out, used);
    if (b[1] != '[' && b[1] != 'O') return DecodeAlt(b, n, paused, out, used);
    size_t length = 0;
    Scan scan = b[1] == '[' ? ScanCsi(b, n, &length) : ScanSs3(b, n, &length);
    if (scan == Scan::Complete) return DecodeSequence(b, length, out, used);
    if (scan == Scan::Incomplete && !paused) return DecodeStatus::NeedMoreBytes;
    return DecodeAlt(b, 2, paused, out, used); // not a sequence after all: Alt+'[' or Alt+'O'
}

DecodeStatus DecodeKeyAt(const unsigned char* b, size_t n, bool paused, DecodedKey* out,
                         size_t* used) {
    if (b[0] == kEsc) return DecodeEscape(b, n, paused, out, used);
    return DecodePlain(b, n, paused, out, used);
}

} // namespace

std::span<const KeyRow> KeyTable() {
    return kKeyTable;
}

DecodeStatus DecodeKey(const unsigned char* bytes, size_t n, bool inputPaused, DecodedKey* out,
                       size_t* used) {
    out->count = 0;
    *used = 0;
    if (n == 0) return DecodeStatus::NeedMoreBytes;
    DecodeStatus status = DecodeKeyAt(bytes, n, inputPaused, out, used);
    if (status == DecodeStatus::NeedMoreBytes) {
        out->count = 0;
        *used = 0;
    }
    return status;
}

} // namespace posix
