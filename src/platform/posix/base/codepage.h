// The one UTF-8 and UTF-16 codec of the stand-in: the characters' encodings and the one UTF-8
// decoder, which the file names, the terminal's output and its keys share, and the conversions
// of whole texts with the same replacement rules as MultiByteToWideChar/WideCharToMultiByte in
// CP_UTF8: a lone surrogate becomes U+FFFD, and so does each invalid UTF-8 piece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace posix {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The bytes of the UTF-8 sequence that `lead` starts (2 to 4), or 0 for a byte that starts none
// (ASCII, a continuation byte, C0, C1, F5..FF).
constexpr size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `second` may follow `lead` (Unicode table 3-7): a continuation byte, except where it
// would make an overlong form (E0 80..9F, F0 80..8F), a surrogate (ED A0..BF) or a value above
// U+10FFFF (F4 90..BF).
constexpr bool Utf8SecondByteFits(unsigned char lead, unsigned char second) {
    if ((second & 0xC0) != 0x80) return false;
    return !((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
             (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90));
}

// The character's UTF-8 bytes at `out`, which has room for 4; returns how many.
inline size_t EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The character's UTF-16 units at `out`, which has room for 2; returns how many.
inline size_t EncodeUtf16(char32_t c, char16_t* out) {
    if (c < 0x10000) {
        out[0] = static_cast<char16_t>(c);
        return 1;
    }
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

// The halves of a surrogate pair, which together encode one character beyond U+FFFF.
constexpr bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// How an invalid UTF-8 sequence is cut into pieces, each of which stands for one U+FFFD: as
// MultiByteToWideChar counts them (a byte that starts no sequence alone; a sequence that runs
// past the end of the text with all the rest of it; otherwise the lead byte with the
// continuation bytes read before the sequence went wrong, a continuation byte that does not fit
// the lead included), or by maximal subparts, as the Unicode standard recommends and terminals
// do (a sequence stops before the first byte that cannot continue it).
enum class Utf8Pieces { AsWindows, MaximalSubparts };

// Decodes the character that starts at bytes (length > 0). Returns the bytes taken, with
// *valid false for an invalid piece. By maximal subparts, *incomplete (where given) tells a
// valid start of a sequence that the text ends in: more bytes may still complete it.
size_t DecodeUtf8(const unsigned char* bytes, size_t length, Utf8Pieces pieces, char32_t* character,
                  bool* valid, bool* incomplete = nullptr);

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// The system's own byte strings (environment values, file names) as UTF-16 and back, so that a
// name survives the round trip whatever its bytes: they are read as UTF-8, and each byte
// 0x80..0xFF that is not part of a valid UTF-8 sequence is carried as the lone low surrogate
// U+DC80..U+DCFF (which no valid UTF-8 gives) and turned back into that byte. Any other lone
// surrogate has no byte string: it becomes U+FFFD, and *exact (where given) is set to false.
std::u16string SystemBytesToUtf16(std::string_view bytes);
std::string Utf16ToSystemBytes(std::u16string_view text, bool* exact = nullptr);

} // namespace posix
