// How FindText searches, in a header of its own: text_operations.cpp builds FindText (and the
// same search over any stretch of bytes) from it, and the tests and benchmarks build each way of
// passing over a text on its own from the same code. Nothing else includes it.
//
// The places where a match may begin are tested 32 at a time, each by the pattern's first and
// last bytes at once (byte_masks.h). A log line rarely holds the two at the right distance, so
// most lines are passed over 32 starts at a time and no more; the whole pattern is compared only
// where a pass finds both.
#pragma once

#include "base/byte_masks.h"
#include "base/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace text_search {

// The search of texts with fewer than 32 match starts: memchr finds the pattern's first byte,
// and the rest is compared only where that byte stands. Out of line, so that the passes over
// longer texts make no call and need no stack frame.
[[gnu::noinline]] inline size_t FindInShortText(std::string_view text, const Text& pattern) {
    const char* begin = text.data();
    const char* lastStart = begin + (text.size() - pattern.size());
    for (const char* at = begin; at <= lastStart; ++at) {
        const void* found = std::memchr(at, pattern[0], static_cast<size_t>(lastStart - at) + 1);
        if (found == nullptr) return 0;
        at = static_cast<const char*>(found);
        if (std::memcmp(at, pattern.data(), pattern.size()) == 0)
            return static_cast<size_t>(at - begin) + 1;
    }
    return 0;
}

// Passes over the starts from `at` on, 32 at a time; the last pass is moved back to end at the
// last start (the starts it shares with the pass before held no match). Stops at the first pass
// that finds starts holding the pair, leaves `at` at that pass's first start and gives its pair
// mask; 0 when no pass finds one. Needs at least 32 starts.
template <class Pairs>
[[gnu::always_inline]] inline uint32_t PassToPairs(const Pairs& pairs, std::string_view text,
                                                   size_t distance, size_t& at) {
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t lastPass = text.size() - distance - PairMaskStarts;
    for (; at < lastPass; at += PairMaskStarts)
        if (uint32_t mask = pairs.Mask(bytes + at, distance)) return mask;
    at = lastPass;
    return pairs.Mask(bytes + at, distance);
}

// The first of the starts in the pair mask of the pass at `at` (bit i: the start at + i) where the
// whole pattern stands, 1-based; 0 when there is none.
inline size_t MatchAmong(std::string_view text, const Text& pattern, size_t at, uint32_t mask) {
    for (; mask != 0; mask &= mask - 1) {
        size_t start = at + static_cast<size_t>(std::countr_zero(mask));
        if (std::memcmp(text.data() + start, pattern.data(), pattern.size()) == 0) return start + 1;
    }
    return 0;
}

// The search from the start `at` on, with pair masks of the kind Pairs: pass after pass, the
// whole pattern compared where a pass finds the pair, up to the pass that ends at the last start.
template <class Pairs>
[[gnu::always_inline]] inline size_t SearchFrom(const Pairs& pairs, std::string_view text,
                                                const Text& pattern, size_t at) {
    size_t distance = pattern.size() - 1;
    for (; at < text.size() - distance; at += PairMaskStarts) {
        uint32_t mask = PassToPairs(pairs, text, distance, at);
        if (mask == 0) return 0;
        if (size_t found = MatchAmong(text, pattern, at, mask)) return found;
    }
    return 0;
}

// The search from the start `at` on, at one of the passes after the first that found a pair. Its
// passes are narrow ones, whichever kind found that pair: few lines get this far.
[[gnu::noinline]] inline size_t SearchOn(std::string_view text, const Text& pattern, size_t at) {
    NarrowPairs pairs(static_cast<uint8_t>(pattern.front()), static_cast<uint8_t>(pattern.back()));
    return SearchFrom(pairs, text, pattern, at);
}

// The first match in the pass at `at`, whose pair mask is given, or else in the passes after it.
// Out of line, so that the passes before it make no call and need no stack frame.
[[gnu::noinline]] inline size_t MatchOrSearchOn(std::string_view text, const Text& pattern,
                                                size_t at, uint32_t mask) {
    if (size_t found = MatchAmong(text, pattern, at, mask)) return found;
    return SearchOn(text, pattern, at + PairMaskStarts);
}

// The whole search of a text of at least 32 starts, with pair masks of the kind Pairs.
template <class Pairs>
[[gnu::always_inline]] inline size_t Scan(std::string_view text, const Text& pattern) {
    Pairs pairs(static_cast<uint8_t>(pattern.front()), static_cast<uint8_t>(pattern.back()));
    size_t at = 0;
    uint32_t mask = PassToPairs(pairs, text, pattern.size() - 1, at);
    return mask == 0 ? 0 : MatchOrSearchOn(text, pattern, at, mask);
}

// The search with 32-byte masks; may run only where WideMasksRun() says so.
WIDE_MASK_CODE inline size_t ScanWithWideMasks(std::string_view text, const Text& pattern) {
    return Scan<WidePairs>(text, pattern);
}

// FindText, with the 32-byte masks (only where WideMasksRun() says so) or without.
[[gnu::always_inline]] inline size_t FindTextWith(std::string_view text, const Text& pattern,
                                                  bool wideMasks) {
    if (text.empty()) return 0;
    if (pattern.empty()) return 1;
    if (pattern.size() > text.size()) return 0;
    if (text.size() - pattern.size() + 1 < PairMaskStarts) return FindInShortText(text, pattern);
    return wideMasks ? ScanWithWideMasks(text, pattern) : Scan<NarrowPairs>(text, pattern);
}

// --- Many lines at once
// ---------------------------------------------------------------------------
//
// A stretch of many lines (the reader's buffer) holds the pattern's first and last bytes at the
// right distance here and there without the pattern: its search keeps to one kind of pass from
// its first start to its last, rather than going over to the narrow passes after the first pair.

// The search of a long stretch with the 32-byte masks; may run only where WideMasksRun() says so.
WIDE_MASK_CODE inline size_t SearchStretchWithWideMasks(std::string_view bytes,
                                                        const Text& pattern) {
    WidePairs pairs(static_cast<uint8_t>(pattern.front()), static_cast<uint8_t>(pattern.back()));
    return SearchFrom(pairs, bytes, pattern, 0);
}

// FindText's answer for a stretch of bytes, by these passes where it has 32 starts or more.
[[gnu::always_inline]] inline size_t FindInStretchWith(std::string_view bytes, const Text& pattern,
                                                       bool wideMasks) {
    if (bytes.empty()) return 0;
    if (pattern.empty()) return 1;
    if (pattern.size() > bytes.size()) return 0;
    if (bytes.size() - pattern.size() + 1 < PairMaskStarts) return FindInShortText(bytes, pattern);
    if (wideMasks) return SearchStretchWithWideMasks(bytes, pattern);
    NarrowPairs pairs(static_cast<uint8_t>(pattern.front()), static_cast<uint8_t>(pattern.back()));
    return SearchFrom(pairs, bytes, pattern, 0);
}

} // namespace text_search
