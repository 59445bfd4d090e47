// The terminal key decoder: every key of the table round-trips through each of its byte forms,
// unfinished forms wait for more bytes, and no byte of typed text is lost or made up.
#include "platform/posix/console/internal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using posix::DecodedKey;
using posix::DecodeKey;
using posix::DecodeStatus;
using posix::KeyRow;
using posix::KeyTable;

namespace {

// The one event a form must give. ExpectKey checks the key-down and the key-up against the same
// values, so the state must hold in both records.
struct Expected {
    WORD scan;
    WORD vk;
    WCHAR ch;
    DWORD state;
};

struct Form {
    std::string bytes;
    Expected key;
};

// Two hex digits and a space per byte, for failure traces: ESC [ A gives "1B 5B 41 ". Reading the
// bytes as unsigned char keeps those from 0x80 up at two digits; a negative char would be widened
// to FFFFFF80 and cut off by the buffer.
std::string Describe(const std::string& bytes) {
    std::string text;
    for (unsigned char b : bytes) {
        char hex[8];
        snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    return text;
}

// Passes the length along with the bytes, so a NUL byte counts as input. With paused set, the
// decoder is told not to hold out for further bytes.
DecodeStatus Decode(const std::string& bytes, bool paused, DecodedKey* out, size_t* used) {
    return DecodeKey(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), paused,
                     out, used);
}

// The whole form decodes, in one go, to one key-down and its key-up.
void ExpectKey(const std::string& bytes, const Expected& want, bool paused = false) {
    SCOPED_TRACE(Describe(bytes));
    DecodedKey out{};
    size_t used = 0;
    // A failed ASSERT leaves only this helper; the loops that call it go on to their next form.
    ASSERT_EQ(Decode(bytes, paused, &out, &used), DecodeStatus::Decoded);
    EXPECT_EQ(used, bytes.size());
    ASSERT_EQ(out.count, 2u);
    for (size_t i = 0; i < 2; i++) {
        const INPUT_RECORD& record = out.records[i];
        ASSERT_EQ(record.EventType, KEY_EVENT);
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        EXPECT_EQ(key.bKeyDown, i == 0 ? TRUE : FALSE);
        EXPECT_EQ(key.wRepeatCount, 1);
        EXPECT_EQ(key.wVirtualScanCode, want.scan);
        EXPECT_EQ(key.wVirtualKeyCode, want.vk);
        EXPECT_EQ(int(key.uChar.UnicodeChar), int(want.ch));
        EXPECT_EQ(key.dwControlKeyState, want.state);
    }
}

// xterm's modified forms of a CSI sequence: ESC [ A -> ESC [ 1 ; m A, ESC [ 3 ~ -> ESC [ 3 ; m ~.
std::string WithModifier(const std::string& sequence, int parameter) {
    // Cuts off ESC [ in front and the final byte behind: ESC [ 3 ~ leaves "3", ESC [ A leaves
    // nothing and gets the default "1". The sequence must have at least 3 bytes, or size() - 3
    // would wrap; FormsOf makes sure of that through IsCsi.
    std::string body = sequence.substr(2, sequence.size() - 3);
    char final = sequence.back();
    if (body.empty()) body = "1";
    return "\x1b[" + body + ";" + std::to_string(parameter) + final;
}

bool IsCsi(const std::string& s) {
    return s.size() > 2 && s[0] == '\x1b' && s[1] == '[';
}
// ESC [ [ E and its like. Only the length and the third byte are looked at, so the question makes
// sense only after IsCsi has said yes.
bool IsLinuxConsoleForm(const std::string& s) {
    return s.size() == 4 && s[2] == '[';
}

// Every byte form the table gives a row, with the key event it must decode to.
std::vector<Form> FormsOf(const KeyRow& row) {
    DWORD grey = row.enhanced ? ENHANCED_KEY : 0;
    Expected plain{row.scanCode, row.virtualKey, row.plain, grey};
    std::vector<Form> forms;
    // A character of 0 means the key sends no plain byte. Esc (27) is left out because its lone
    // byte is decoded only at a pause; LoneEscapeIsEscOnlyOnceTheInputHasPaused covers it.
    if (row.plain != 0 && row.plain != 27)
        forms.push_back({std::string(1, char(row.plain)), plain});
    // Where both characters are the same, the byte cannot tell whether Shift was down, and the
    // plain form above already stands for it.
    if (row.shifted != 0 && row.shifted != row.plain) {
        forms.push_back({std::string(1, char(row.shifted)),
                         {row.scanCode, row.virtualKey, row.shifted, SHIFT_PRESSED}});
    }
    // Negative means the row has no Ctrl byte. 0 is a real one and makes a form of a single NUL
    // byte, which is why the string is built from a count and a char.
    if (row.ctrlByte >= 0) {
        forms.push_back({std::string(1, char(row.ctrlByte)),
                         {row.scanCode, row.virtualKey, WCHAR(row.ctrlByte), LEFT_CTRL_PRESSED}});
    }
    for (const posix::KeySequence& sequence : row.sequences) {
        // The row's list of sequences ends at the first null entry.
        if (sequence.bytes == nullptr) break;
        Expected key = plain;
        key.state |= sequence.controlState;
        // A sequence can carry Shift by itself, as ESC [ Z does for Tab. The key then reports its
        // shifted character if it has one, and otherwise keeps the plain one.
        if ((key.state & SHIFT_PRESSED) && row.shifted != 0) key.ch = row.shifted;
        forms.push_back({sequence.bytes, key});
        // Only ordinary CSI sequences have room for a modifier parameter; ESC O P and ESC [ [ E
        // are expected just as they stand.
        if (!IsCsi(sequence.bytes) || IsLinuxConsoleForm(sequence.bytes)) continue;
        // A sequence that already implies a modifier gets no second one from a parameter.
        if (sequence.controlState != 0) continue;
        // The parameter is 1 plus a bit for each modifier held: Shift 1, Alt 2, Ctrl 4. So 5 is 1
        // + 4, Ctrl alone, and 8 is 1 + 1 + 2 + 4, all three.
        struct {
            int parameter;
            DWORD state;
        } const modifiers[] = {{2, SHIFT_PRESSED},
                               {3, LEFT_ALT_PRESSED},
                               {5, LEFT_CTRL_PRESSED},
                               {8, SHIFT_PRESSED | LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED}};
        for (const auto& modifier : modifiers) {
            Expected modified = plain;
            modified.state |= modifier.state;
            if ((modified.state & SHIFT_PRESSED) && row.shifted != 0) modified.ch = row.shifted;
            forms.push_back({WithModifier(sequence.bytes, modifier.parameter), modified});
        }
    }
    return forms;
}

// Feeds the bytes in pieces, as separate reads would bring them, and gathers the characters of the
// key-downs. chunkEnds holds rising offsets below the size, and the size is added as the last one:
// 6 bytes with {2} are read as bytes 0-1, then 2-5. What a piece leaves undecoded stays in pending
// and is tried again with the next piece in place.
std::u16string DecodeAllText(const std::string& bytes, std::vector<size_t> chunkEnds) {
    std::u16string text;
    std::string pending;
    size_t start = 0;
    chunkEnds.push_back(bytes.size());
    for (size_t end : chunkEnds) {
        pending += bytes.substr(start, end - start);
        start = end;
        // Only the last piece counts as followed by a pause. Were an earlier one to do so, an ESC
        // at a split would turn into the Esc key and the result would depend on the splits.
        bool last = end == bytes.size();
        for (;;) {
            DecodedKey out{};
            size_t used = 0;
            // The only way out of the loop, so the decoder has to answer NeedMoreBytes for empty
            // input too, even when paused.
            if (Decode(pending, last, &out, &used) == DecodeStatus::NeedMoreBytes) break;
            // Progress is checked through the bytes taken, not the records: a sequence that names
            // no key is Decoded with no records at all.
            EXPECT_GT(used, 0u);
            EXPECT_EQ(out.count % 2, 0u);
            for (size_t i = 0; i < out.count; i++) {
                const KEY_EVENT_RECORD& key = out.records[i].Event.KeyEvent;
                EXPECT_EQ(out.records[i].EventType, KEY_EVENT);
                // The key-up repeats the character and must not add it twice. A key without a
                // character, such as an arrow, adds U+0000, so it still shows in the result.
                if (key.bKeyDown) text += key.uChar.UnicodeChar;
            }
            pending.erase(0, used);
        }
    }
    EXPECT_TRUE(pending.empty());
    return text;
}

// A small deterministic generator for the sweeps (no time or global seed involved).
struct Lcg {
    uint64_t state;
    // A number from 0 to bound - 1; bound must not be 0. The state wraps modulo 2^64, and the
    // shift drops the low 33 bits, since the low bits of such a generator repeat after short
    // periods.
    unsigned Next(unsigned bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return unsigned((state >> 33) % bound);
    }
};

// Encodes without checking, so callers must pass valid code points, no surrogates. U+20AC takes
// the three-byte branch: E0 | 2, 80 | 02, 80 | 2C, that is E2 82 AC.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6)), s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12)), s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18)), s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F)), s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// Above U+FFFF a character becomes a surrogate pair: 1F600 less 10000 is F600, whose upper part 3D
// gives D83D and whose low ten bits 200 give DE00.
std::u16string Utf16(char32_t cp) {
    if (cp < 0x10000) return std::u16string(1, char16_t(cp));
    cp -= 0x10000;
    return {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The table, row by row
// ---------------------------------------------------------------------------------------------

TEST(KeyDecoder, EveryFormOfEveryKeyDecodesToThatKey) {
    // This also catches two rows that lay claim to the same bytes for different keys, since the
    // bytes can decode to only one of them.
    for (const KeyRow& row : KeyTable()) {
        SCOPED_TRACE(row.name);
        for (const Form& form : FormsOf(row))
            ExpectKey(form.bytes, form.key);
    }
}

TEST(KeyDecoder, EscapeBeforeAnyFormIsThatKeyWithAlt) {
    for (const KeyRow& row : KeyTable()) {
        SCOPED_TRACE(row.name);
        for (Form form : FormsOf(row)) {
            // Forms that already include Alt, such as those with parameter 3, stay as they are:
            // ESC ESC [ 1 ; 3 A is still one Up key with Alt.
            form.key.state |= LEFT_ALT_PRESSED;
            // ESC [ and ESC O start sequences: as Alt keys they stand only once input pauses.
            bool startsSequence = form.bytes == "[" || form.bytes == "O";
            ExpectKey("\x1b" + form.bytes, form.key, startsSequence);
        }
    }
}

TEST(KeyDecoder, EveryProperPrefixOfAFormWaitsForMoreBytes) {
    for (const KeyRow& row : KeyTable()) {
        SCOPED_TRACE(row.name);
        for (const Form& form : FormsOf(row)) {
            // A one-byte form has no proper prefix of its own; with ESC in front, the lone ESC is
            // one.
            for (const std::string& whole : {form.bytes, "\x1b" + form.bytes}) {
                for (size_t length = 1; length < whole.size(); length++) {
                    SCOPED_TRACE(Describe(whole.substr(0, length)));
                    DecodedKey out{};
                    // Starts at a value no prefix could give, so the 0 below shows that the
                    // decoder set it.
                    size_t used = 99;
                    EXPECT_EQ(Decode(whole.substr(0, length), false, &out, &used),
                              DecodeStatus::NeedMoreBytes);
                    EXPECT_EQ(used, 0u);
                    EXPECT_EQ(out.count, 0u);
                }
            }
        }
    }
}

// The values Windows reports, written out here rather than taken from the table, so that a
// wrong row is caught.
TEST(KeyDecoder, ReportsTheScanCodesAndCharactersOfAUsKeyboard) {
    // Each key is given as scan code, virtual key, character and state. The letters y and Y are
    // one key and differ only in character and Shift; CR and LF both report Enter with 13, and 7F
    // and 08 both Backspace with 8.
    const struct {
        std::string bytes;
        Expected key;
    } cases[] = {
        {"y", {0x15, 'Y', 'y', 0}},
        {"Y", {0x15, 'Y', 'Y', SHIFT_PRESSED}},
        {"q", {0x10, 'Q', 'q', 0}},
        {"m", {0x32, 'M', 'm', 0}},
        {"1", {0x02, '1', '1', 0}},
        {"0", {0x0B, '0', '0', 0}},
        {" ", {0x39, VK_SPACE, ' ', 0}},
        {"\r", {0x1C, VK_RETURN, 13, 0}},
        {"\n", {0x1C, VK_RETURN, 13, 0}},
        {"\x7f", {0x0E, VK_BACK, 8, 0}},
        {"\x08", {0x0E, VK_BACK, 8, 0}},
        {"\t", {0x0F, VK_TAB, 9, 0}},
        {"\x03", {0x2E, 'C', 3, LEFT_CTRL_PRESSED}},
        {"\x1a", {0x2C, 'Z', 26, LEFT_CTRL_PRESSED}},
        {"\x1by", {0x15, 'Y', 'y', LEFT_ALT_PRESSED}},
        {"\x1b[A", {0x48, VK_UP, 0, ENHANCED_KEY}},
        {"\x1bOB", {0x50, VK_DOWN, 0, ENHANCED_KEY}},
        {"\x1b[D", {0x4B, VK_LEFT, 0, ENHANCED_KEY}},
        {"\x1b[C", {0x4D, VK_RIGHT, 0, ENHANCED_KEY}},
        {"\x1b[1~", {0x47, VK_HOME, 0, ENHANCED_KEY}},
        {"\x1b[F", {0x4F, VK_END, 0, ENHANCED_KEY}},
        {"\x1b[5~", {0x49, VK_PRIOR, 0, ENHANCED_KEY}},
        {"\x1b[6~", {0x51, VK_NEXT, 0, ENHANCED_KEY}},
        {"\x1b[2~", {0x52, VK_INSERT, 0, ENHANCED_KEY}},
        {"\x1b[3;5~", {0x53, VK_DELETE, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED}},
        {"\x1bOP", {0x3B, VK_F1, 0, 0}},
        {"\x1b[1;2P", {0x3B, VK_F1, 0, SHIFT_PRESSED}},
        {"\x1b[[E", {0x3F, VK_F1 + 4, 0, 0}},
        {"\x1b[21~", {0x44, VK_F1 + 9, 0, 0}},
        {"\x1b[23~", {0x57, VK_F1 + 10, 0, 0}},
        {"\x1b[24~", {0x58, VK_F12, 0, 0}},
        {"\x1b[Z", {0x0F, VK_TAB, 9, SHIFT_PRESSED}},
    };
    for (const auto& c : cases)
        ExpectKey(c.bytes, c.key);
}

TEST(KeyDecoder, EveryAsciiByteExceptEscapeIsOneKey) {
    for (int byte = 0; byte < 0x80; byte++) {
        if (byte == 0x1b) continue;
        SCOPED_TRACE(byte);
        DecodedKey out{};
        size_t used = 0;
        ASSERT_EQ(Decode(std::string(1, char(byte)), false, &out, &used), DecodeStatus::Decoded);
        EXPECT_EQ(used, 1u);
        EXPECT_EQ(out.count, 2u);
        // A scan code tells a real key from a character no key stands for, which is reported with
        // 0 and VK_PACKET.
        EXPECT_NE(out.records[0].Event.KeyEvent.wVirtualScanCode, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Esc, Alt and sequences that are no key
// ---------------------------------------------------------------------------------------------

TEST(KeyDecoder, LoneEscapeIsEscOnlyOnceTheInputHasPaused) {
    DecodedKey out{};
    size_t used = 0;
    EXPECT_EQ(Decode("\x1b", false, &out, &used), DecodeStatus::NeedMoreBytes);
    ExpectKey("\x1b", {0x01, VK_ESCAPE, 27, 0}, true);
    // Two ESC bytes make a single key here, not Esc twice. Without the pause they would still be
    // waiting, as ESC ESC [ A is Up with Alt.
    ExpectKey("\x1b\x1b", {0x01, VK_ESCAPE, 27, LEFT_ALT_PRESSED}, true);
}

TEST(KeyDecoder, UnfinishedSequenceAtAPauseIsAltWithItsSecondByte) {
    const struct {
        std::string bytes;
        WCHAR ch;
        size_t used;
    } cases[] = {{"\x1b[", '[', 2}, {"\x1bO", 'O', 2}, {"\x1b[1;", '[', 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.bytes));
        DecodedKey out{};
        size_t used = 0;
        ASSERT_EQ(Decode(c.bytes, true, &out, &used), DecodeStatus::Decoded);
        // For ESC [ 1 ; only two of the four bytes are taken; "1;" stays in the input to be read
        // as typed characters.
        EXPECT_EQ(used, c.used);
        ASSERT_EQ(out.count, 2u);
        EXPECT_EQ(out.records[0].Event.KeyEvent.uChar.UnicodeChar, c.ch);
        EXPECT_TRUE(out.records[0].Event.KeyEvent.dwControlKeyState & LEFT_ALT_PRESSED);
    }
}

TEST(KeyDecoder, SequencesThatNameNoKeyAreTakenWithoutARecord) {
    // Focus, cursor position, mouse and device reports, then an unlisted number, an unlisted
    // letter after ESC O, and a parameter too many. Each must be taken whole, or its tail would
    // come out as typed text.
    for (std::string bytes : {"\x1b[I", "\x1b[O", "\x1b[24;80R", "\x1b[<0;12;5M", "\x1b[?1;2c",
                              "\x1b[99~", "\x1bOj", "\x1b[1;2;3A"}) {
        SCOPED_TRACE(Describe(bytes));
        DecodedKey out{};
        size_t used = 0;
        // The "x" behind the sequence shows that the decoder stops at the final byte and leaves
        // the next key alone.
        ASSERT_EQ(Decode(bytes + "x", false, &out, &used), DecodeStatus::Decoded);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(out.count, 0u);
    }
}

TEST(KeyDecoder, ABrokenSequenceGivesBackTheBytesAfterItsStart) {
    // ESC [ then a control byte: not a sequence; Alt+'[' and the rest is read on its own.
    std::u16string text = DecodeAllText("\x1b[1\x03z", {});
    // Alt+'[' contributes only its '['; then follow "1", Ctrl+C as character 3, and "z".
    EXPECT_EQ(text, std::u16string(u"[1\x03z"));
}

// ---------------------------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------------------------

TEST(KeyDecoder, Utf8CharactersBecomeUtf16WithScanCodeZero) {
    // Two, three and four byte encodings up to the last code point. U+FFFD sent as a proper
    // character must decode like the others.
    const struct { char32_t cp; } cases[] = {{0xE9}, {0x20AC}, {0xFFFD}, {0x1F600}, {0x10FFFF}};
    for (const auto& c : cases) {
        std::string bytes = Utf8(c.cp);
        std::u16string units = Utf16(c.cp);
        SCOPED_TRACE(Describe(bytes));
        DecodedKey out{};
        size_t used = 0;
        ASSERT_EQ(Decode(bytes, false, &out, &used), DecodeStatus::Decoded);
        EXPECT_EQ(used, bytes.size());
        // Every UTF-16 unit gets its own key-down and key-up, so U+1F600 gives four records: D83D
        // down and up, then DE00 down and up. Hence units[i / 2] below.
        ASSERT_EQ(out.count, 2 * units.size());
        for (size_t i = 0; i < out.count; i++) {
            const KEY_EVENT_RECORD& key = out.records[i].Event.KeyEvent;
            EXPECT_EQ(key.bKeyDown, i % 2 == 0 ? TRUE : FALSE);
            EXPECT_EQ(key.uChar.UnicodeChar, units[i / 2]);
            EXPECT_EQ(key.wVirtualScanCode, 0);
            EXPECT_EQ(key.wVirtualKeyCode, VK_PACKET);
        }
        for (size_t length = 1; length < bytes.size(); length++) {
            EXPECT_EQ(Decode(bytes.substr(0, length), false, &out, &used),
                      DecodeStatus::NeedMoreBytes);
        }
    }
}

TEST(KeyDecoder, Utf8SplitAcrossReadsGivesTheSameText) {
    std::string bytes = Utf8(0xE9) + Utf8(0x20AC) + Utf8(0x1F600) + "k1abc";
    // The text takes 2 + 3 + 4 + 5 = 14 bytes, so the split falls once at each of the 13 places
    // inside it, in the middle of characters as well as between them.
    for (size_t split = 1; split < bytes.size(); split++) {
        EXPECT_EQ(DecodeAllText(bytes, {split}), std::u16string(u"\u00e9\u20ac\U0001F600k1abc"));
    }
}

TEST(KeyDecoder, InvalidUtf8GivesOneReplacementPerBrokenPiece) {
    // A broken piece is the longest start of a valid character. E2 82 could have become one, so it
    // gives a single U+FFFD. E0 must be followed by A0 to BF, so in E0 80 80 the lead byte stands
    // alone and each 80 is a stray of its own.
    const struct {
        // Some literals below are in two parts because a hex escape takes in every hex digit that
        // follows: "\x82A" would be read as one number.
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"\x80", u"\ufffd"},                               // stray continuation byte
        {"\xc0\xaf", u"\ufffd\ufffd"},                     // overlong form: C0 is never a lead byte
        {"\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},           // overlong three-byte form
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},           // a surrogate encoded as UTF-8
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // beyond U+10FFFF
        {"\xff", u"\ufffd"},
        {"\xe2\x82"
         "A",
         u"\ufffdA"}, // truncated: the piece, then the letter
        {"\xf0\x9f\x98"
         "\xc3\xa9",
         u"\ufffd\u00e9"},
        {"\xe2\x82", u"\ufffd"}, // truncated at the end of the input
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.bytes));
        EXPECT_EQ(DecodeAllText(c.bytes, {}), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Sweeps
// ---------------------------------------------------------------------------------------------

// Text with stray bytes among it (invalid UTF-8 and control bytes), read in random pieces: the
// text comes out whole and in order; the stray bytes give only U+FFFD and control characters.
TEST(KeyDecoder, StrayBytesNeverSwallowTypedText) {
    // Characters of one to four bytes, the last a surrogate pair. None is a control character, DEL
    // or U+FFFD, so the filter below cannot remove real text.
    const char32_t alphabet[] = {'K', '1', 'a', '/', ' ', 0xE9, 0x3A9, 0x20AC, 0xFF21, 0x1F4FB};
    // Stray pieces that no following byte can complete into a character of its own: single
    // continuation bytes, bytes that never start a character, control bytes; and characters cut
    // short, which are only ever followed by text (a stray continuation byte would finish them).
    const std::string strays[] = {"\x80", "\xbf", "\xa9", "\xc0", "\xc1", "\xf5",
                                  "\xff", "\x01", "\x03", "\x0d", "\x7f", std::string(1, '\0')};
    const std::string cutShort[] = {"\xc3", "\xe2\x82", "\xf0\x9f\x93", "\xed", "\xf4"};
    Lcg random{12345};
    for (int round = 0; round < 300; round++) {
        std::string bytes;
        std::u16string text;
        bool mustBeText = false;
        for (int i = 0; i < 40; i++) {
            // One pick in ten is a stray, one a character cut short, the rest text. After a
            // cut-short character the pick is forced to text, whose first byte is never a
            // continuation byte. One cut short in the last pick meets the end of the input
            // instead.
            unsigned pick = mustBeText ? 9 : random.Next(10);
            mustBeText = false;
            if (pick == 0) {
                bytes += strays[random.Next(sizeof strays / sizeof strays[0])];
            } else if (pick == 1) {
                bytes += cutShort[random.Next(sizeof cutShort / sizeof cutShort[0])];
                mustBeText = true;
            } else {
                char32_t cp = alphabet[random.Next(sizeof alphabet / sizeof alphabet[0])];
                bytes += Utf8(cp);
                text += Utf16(cp);
            }
        }
        std::vector<size_t> splits;
        // Rising offsets, 1 to 7 bytes apart and all inside the input, as DecodeAllText needs
        // them.
        for (size_t at = random.Next(5) + 1; at < bytes.size(); at += random.Next(7) + 1) {
            splits.push_back(at);
        }
        std::u16string seen;
        for (char16_t unit : DecodeAllText(bytes, splits)) {
            // Drops what the strays turn into. A stray 7F arrives as Backspace with character 8,
            // and so falls under the control characters.
            if (unit >= 0x20 && unit != 0x7f && unit != 0xFFFD) seen += unit;
        }
        ASSERT_EQ(seen, text) << Describe(bytes);
    }
}

// Any bytes at all, in any pieces: every byte is taken, every record is a key event, and the
// pieces do not change the result.
TEST(KeyDecoder, ArbitraryBytesAreAllTakenTheSameWayInAnyPieces) {
    Lcg random{777};
    for (int round = 0; round < 500; round++) {
        std::string bytes;
        size_t length = random.Next(48) + 1;
        for (size_t i = 0; i < length; i++) {
            // Three picks in eight go to the bytes that open sequences, so that whole, broken and
            // unknown sequences come up often; evenly drawn bytes would seldom form one.
            unsigned pick = random.Next(8);
            bytes += pick == 0   ? '\x1b'
                     : pick == 1 ? '['
                     : pick == 2 ? 'O'
                                 : char(random.Next(256));
        }
        // Here the decoder is told of a pause from the first byte on, in the split reading only
        // with the last piece. The two agree only if a pause makes no difference while enough
        // bytes are at hand.
        std::u16string whole = DecodeAllText(bytes, {});
        std::vector<size_t> splits;
        for (size_t at = 1; at < bytes.size(); at += random.Next(4) + 1)
            splits.push_back(at);
        // What is compared is the characters: keys without one all appear as U+0000, so their
        // number and place count, but not which key it was.
        ASSERT_EQ(DecodeAllText(bytes, splits), whole) << Describe(bytes);
    }
}
