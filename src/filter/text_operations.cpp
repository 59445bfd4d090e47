// UpperCase, FindText and TextEquals: byte-wise, locale-free operations on text values.
#include "filter/text_operations.h"

#include "filter/byte_masks.h"
#include "filter/text_search.h"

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
// pattern's first byte, and the rest is compared only where that byte stands. Kept out of line:
// the search of longer texts then makes no call and needs no stack frame.
[[gnu::noinline]] size_t FindInShortText(const char* begin, size_t starts, const Text& pattern) {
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

// A text of at least 16 match starts and the pattern looked for in it, ready for the passes.
struct PreparedSearch {
    const uint8_t* TextBytes;
    size_t Distance; // from the pattern's first byte to its last
    size_t Starts;   // places where a match may begin
    MaskByte First, Last;
};

PreparedSearch PrepareSearch(const Text& text, const Text& pattern) {
    return {reinterpret_cast<const uint8_t*>(text.data()), pattern.size() - 1,
            text.size() - pattern.size() + 1,
            PrepareMaskByte(static_cast<uint8_t>(pattern.front())),
            PrepareMaskByte(static_cast<uint8_t>(pattern.back()))};
}

// The starts of one pass: 16 at low and 16 at high, with high - low at most 16.
PairStarts PassPairs(const PreparedSearch& search, size_t low, size_t high) {
    return MatchPairs(search.TextBytes + low, search.TextBytes + high, search.Distance,
                      search.First, search.Last);
}

// The 1-based position of the first of the candidate starts (bit i: the start low + i) where the
// whole pattern stands, or 0.
size_t MatchAmong(const Text& text, const Text& pattern, size_t low, uint32_t candidates) {
    for (; candidates != 0; candidates &= candidates - 1) {
        size_t start = low + static_cast<size_t>(std::countr_zero(candidates));
        if (std::memcmp(text.data() + start, pattern.data(), pattern.size()) == 0) return start + 1;
    }
    return 0;
}

// The search from the start `at` on (at least 16 starts in all, `at` below the last), with the
// whole pattern compared wherever its first and last bytes stand.
size_t SearchFrom(const Text& text, const Text& pattern, size_t at) {
    PreparedSearch search = PrepareSearch(text, pattern);
    for (;; at += PairStartCount) {
        size_t high = std::min(at + MaskWidth, search.Starts - MaskWidth);
        size_t low = std::min(at, high);
        PairStarts pairs = PassPairs(search, low, high);
        if (AnyPair(pairs)) {
            size_t found = MatchAmong(text, pattern, low, PairBits(pairs, high - low));
            if (found != 0) return found;
        }
        if (at + PairStartCount >= search.Starts) return 0;
    }
}

// Where a pass found candidates (bit i: the start low + i): the first match among them, or else
// the first from the start low + 32 on, where the next pass begins (for the last pass that is
// past the last start). Out of line, so that the passes before it make no call and need no stack
// frame.
[[gnu::noinline]] size_t MatchOrSearchOn(const Text& text, const Text& pattern, size_t low,
                                         uint32_t candidates) {
    if (size_t found = MatchAmong(text, pattern, low, candidates)) return found;
    size_t next = low + PairStartCount;
    if (next >= text.size() - pattern.size() + 1) return 0;
    return SearchFrom(text, pattern, next);
}

// The places where a match may begin are tested 32 at a time, each by the pattern's first and
// last bytes at once. A log line rarely holds the two at the right distance, so most lines are
// passed over 32 starts at a time and no more; the whole pattern is compared only where a pass
// finds both. The last pass ends at the last possible start; its low stretch begins at the first
// start not yet tested, or earlier when fewer than 16 are left. The starts it shares with the
// passes before held no match, and hold none the second time either. Needs at least 16 starts.
size_t ScanWithPairs(const Text& text, const Text& pattern) {
    PreparedSearch search = PrepareSearch(text, pattern);
    size_t at = 0;
    for (; at + PairStartCount < search.Starts; at += PairStartCount) {
        PairStarts pairs = PassPairs(search, at, at + MaskWidth);
        if (AnyPair(pairs)) return MatchOrSearchOn(text, pattern, at, PairBits(pairs, MaskWidth));
    }
    size_t high = search.Starts - MaskWidth;
    size_t low = std::min(at, high);
    PairStarts pairs = PassPairs(search, low, high);
    if (AnyPair(pairs)) return MatchOrSearchOn(text, pattern, low, PairBits(pairs, high - low));
    return 0;
}

// The same passes with one 32-byte mask each, for processors that have them; the last pass is
// moved back to end at the last start. Needs at least 32 starts.
WIDE_MASK_CODE size_t ScanWithWideMasks(const Text& text, const Text& pattern) {
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t distance = pattern.size() - 1;
    size_t starts = text.size() - distance;
    size_t lastPass = starts - WideMaskWidth;
    WideMaskByte first = PrepareWideMaskByte(static_cast<uint8_t>(pattern.front()));
    WideMaskByte last = PrepareWideMaskByte(static_cast<uint8_t>(pattern.back()));
    for (size_t at = 0; at < lastPass; at += WideMaskWidth) {
        uint32_t candidates = WidePairMask(bytes + at, distance, first, last);
        if (candidates != 0) return MatchOrSearchOn(text, pattern, at, candidates);
    }
    uint32_t candidates = WidePairMask(bytes + lastPass, distance, first, last);
    if (candidates != 0) return MatchOrSearchOn(text, pattern, lastPass, candidates);
    return 0;
}

// FindText with or without the 32-byte masks.
[[gnu::always_inline]] inline size_t FindTextWith(const Text& text, const Text& pattern,
                                                  bool wideMasks) {
    if (text.empty()) return 0;
    if (pattern.empty()) return 1;
    if (pattern.size() > text.size()) return 0;
    size_t starts = text.size() - pattern.size() + 1; // places where a match may begin
    if (starts < MaskWidth) return FindInShortText(text.data(), starts, pattern);
    if (wideMasks && starts >= WideMaskWidth) return ScanWithWideMasks(text, pattern);
    return ScanWithPairs(text, pattern);
}

// Whether this processor runs the 32-byte masks; asked once, before main.
const bool UseWideMasks = WideMasksRun();

} // namespace

size_t FindText(const Text& text, const Text& pattern) {
    return FindTextWith(text, pattern, UseWideMasks);
}

size_t FindTextWithoutWideMasks(const Text& text, const Text& pattern) {
    return FindTextWith(text, pattern, false);
}

size_t FindTextWithWideMasks(const Text& text, const Text& pattern) {
    return FindTextWith(text, pattern, true);
}

bool TextEquals(const Text& a, const Text& b) {
    return a == b;
}
