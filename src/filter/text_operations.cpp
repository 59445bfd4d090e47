// UpperCase, FindText and TextEquals: byte-wise, locale-free operations on text values.
#include "filter/text_operations.h"

#include "filter/byte_masks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// a-z and the accented letters of code page 437 that the log's call signs may hold; built once.
constexpr std::array<unsigned char, 256> UpperCaseTable = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned value = 0; value < 256; ++value)
        table[value] = static_cast<unsigned char>(value);
    for (unsigned value = 0x61; value <= 0x7A; ++value)
        table[value] = static_cast<unsigned char>(value - 0x20);
    table[0x84] = 0x8E; // a umlaut
    table[0x94] = 0x99; // o umlaut
    table[0x81] = 0x9A; // u umlaut
    table[0x82] = 0x90; // e acute
    table[0xA4] = 0xA5; // n tilde
    table[0x86] = 0x8F; // a ring
    table[0x87] = 0x80; // c cedilla
    return table;
}();

} // namespace

Text UpperCase(const Text& text) {
    Text result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<char>(UpperCaseTable[static_cast<unsigned char>(text[i])]);
    }
    return result;
}

namespace {

// The search for texts too short for a whole 16-byte stretch of match starts: memchr finds the
// pattern's first byte, and the rest is compared only where that byte stands.
size_t FindInShortText(const char* begin, size_t starts, const Text& pattern) {
    const char* wanted = pattern.data();
    size_t length = pattern.size();
    const char* lastStart = begin + (starts - 1);
    for (const char* at = begin; at <= lastStart; ++at) {
        const void* found = std::memchr(at, wanted[0], static_cast<size_t>(lastStart - at) + 1);
        if (found == nullptr) return 0;
        at = static_cast<const char*>(found);
        if (std::memcmp(at, wanted, length) == 0) return static_cast<size_t>(at - begin) + 1;
    }
    return 0;
}

// The first of the likely starts (taken from bit 0 up) where the whole pattern stands, or
// MaskWidth. Rarely called, and kept out of line so that the search loop stays small.
[[gnu::noinline]] size_t FirstMatchAmong(uint32_t likely, const uint8_t* bytes,
                                         const Text& pattern) {
    for (; likely != 0; likely &= likely - 1) {
        auto start = static_cast<size_t>(std::countr_zero(likely));
        if (std::memcmp(bytes + start, pattern.data(), pattern.size()) == 0) return start;
    }
    return MaskWidth;
}

} // namespace

// The places where a match may begin are tested sixteen at a time, each by the pattern's first
// and last bytes at once, and only where both stand is the whole pattern compared. A log line
// rarely holds the two at the right distance, so most of it is passed over a stretch at a time.
// The last stretch is moved back to end at the last possible start; the starts it shares with
// the stretch before held no match, and hold none the second time either.
size_t FindText(const Text& text, const Text& pattern) {
    if (text.empty()) return 0;
    if (pattern.empty()) return 1;
    if (pattern.size() > text.size()) return 0;
    size_t starts = text.size() - pattern.size() + 1; // places where a match may begin
    if (starts < MaskWidth) return FindInShortText(text.data(), starts, pattern);
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* lastBytes = bytes + pattern.size() - 1; // the last byte of each start
    MaskByte first = PrepareMaskByte(static_cast<uint8_t>(pattern.front()));
    MaskByte last = PrepareMaskByte(static_cast<uint8_t>(pattern.back()));
    for (size_t at = 0;; at = std::min(at + MaskWidth, starts - MaskWidth)) {
        uint32_t likely = MatchMask(bytes + at, first) & MatchMask(lastBytes + at, last);
        if (likely != 0) {
            size_t match = FirstMatchAmong(likely, bytes + at, pattern);
            if (match < MaskWidth) return at + match + 1;
        }
        if (at + MaskWidth >= starts) return 0; // this stretch held the last start
    }
}

bool TextEquals(const Text& a, const Text& b) {
    return a == b;
}
