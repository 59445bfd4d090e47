// Terminal bytes to console key events.
//
// DecodeKey is a pure function: it looks at the bytes a terminal sent, takes the first key off
// the front and gives it as KEY_EVENT records (a key-down and a key-up per UTF-16 unit), or says
// that the bytes so far are the start of a longer sequence. It keeps no state; the caller keeps
// the unread bytes and decides when the input has paused (the lone-Esc timeout is the caller's).
//
// One table, KeyTable(), describes every key: its US-layout scan code and virtual-key code, the
// characters it types plain and with Shift, the byte a terminal sends for Ctrl with it, and the
// escape sequences of the xterm, vt220, rxvt and Linux-console families for it. Decoding reads
// the table; the tests encode each row and decode it back.
//
// What the bytes become:
// - printable ASCII: the US key that types it (Shift for the upper row), UnicodeChar = the byte;
// - CR and LF: Enter (UnicodeChar 13); 0x7F and 0x08: Backspace (8); 0x09: Tab (9);
// - other bytes 0x00..0x1F: Ctrl with the key whose Ctrl form sends that byte (Ctrl+C: byte 3,
//   scan 0x2E, UnicodeChar 3), UnicodeChar = the byte;
// - CSI / SS3 sequences with an optional xterm modifier parameter (";2" Shift ... ";8"
//   Shift+Alt+Ctrl): the key of the table, UnicodeChar 0 for keys without a character;
//   well-formed sequences that name no key (focus reports, cursor reports, mouse reports) are
//   consumed and give no record;
// - ESC followed by a key: that key with LEFT_ALT_PRESSED, its UnicodeChar kept;
// - a lone ESC: Esc (UnicodeChar 27), but only when the caller says the input has paused;
// - UTF-8: decoded to UTF-16, scan code 0 and VK_PACKET for characters no US key types; a
//   character outside the BMP gives two keys, one per surrogate;
// - bytes that are not valid UTF-8 give U+FFFD, one per maximal invalid subpart (as the Unicode
//   standard recommends): the lead byte and the continuation bytes that fit it. Nothing else is
//   dropped and nothing is made up.
#pragma once

#include "platform/posix/win32_api.h"

#include <cstddef>
#include <span>

namespace posix {

// One byte form of a key other than its plain/shifted character and its Ctrl byte.
struct KeySequence {
    const char* bytes;  // e.g. "\x1b[A"; nullptr ends the list
    DWORD controlState; // modifier the form implies (Shift+Tab's "\x1b[Z" is SHIFT_PRESSED)
};

struct KeyRow {
    const char* name;
    WORD scanCode;
    WORD virtualKey;
    WCHAR plain;   // UnicodeChar typed without modifiers; 0 for keys without a character
    WCHAR shifted; // UnicodeChar typed with Shift; 0 when Shift gives no character of its own
    int ctrlByte;  // the byte a terminal sends for Ctrl with this key, or -1
    bool enhanced; // one of the grey keys that Windows reports with ENHANCED_KEY
    KeySequence sequences[6];
};

// Every key the decoder knows, in lookup order: the first row that matches a byte wins.
std::span<const KeyRow> KeyTable();

// The records of one decoded key: down and up, twice for a surrogate pair; none for a
// well-formed escape sequence that names no key.
struct DecodedKey {
    INPUT_RECORD records[4];
    size_t count;
};

enum class DecodeStatus {
    Decoded,       // *used bytes were taken; out holds their records (perhaps none)
    NeedMoreBytes, // the bytes are the start of a longer form: wait for more
};

// Decodes the first key in bytes[0..n). inputPaused says that no further byte is on its way
// for now: a lone ESC is then the Esc key, and an unfinished sequence is taken for what it is
// so far (ESC '[' becomes Alt+'[', an unfinished UTF-8 character U+FFFD). With n == 0 the
// answer is NeedMoreBytes.
DecodeStatus DecodeKey(const unsigned char* bytes, size_t n, bool inputPaused, DecodedKey* out,
                       size_t* used);

} // namespace posix
