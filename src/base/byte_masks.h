// Bit masks of bytes, sixteen at a time: bit i stands for bytes[i]. The line framing tests a
// stretch of bytes with one mask of the bytes up to a value instead of a byte at a time. SSE2
// (every x86-64 processor has it) makes a mask in a few instructions; elsewhere a plain loop
// gives the same bits. Below them: the masks of byte pairs that the text search tests 32 match
// starts at a time with, from two 16-byte masks or one 32-byte mask. This header is the only
// place where the program's code depends on the processor.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr size_t MaskWidth = 16; // bytes per mask

// A byte value prepared once for many masks (spread over a whole register where that helps).
struct MaskByte {
#if defined(__SSE2__)
    __m128i Spread;
#else
    uint8_t Value;
#endif
};

inline MaskByte PrepareMaskByte(uint8_t value) {
#if defined(__SSE2__)
    // The byte copied into the four of a 32-bit word by one multiply, then into all four words.
    return {_mm_set1_epi32(static_cast<int>(value * 0x01010101u))};
#else
    return {value};
#endif
}

inline uint32_t PortableAtMostMask(const uint8_t* bytes, uint8_t limit) {
    uint32_t mask = 0;
    for (size_t i = 0; i < MaskWidth; ++i)
        mask |= static_cast<uint32_t>(bytes[i] <= limit) << i;
    return mask;
}

// Bit i set where bytes[i] is at most the value (unsigned): all the bytes of a range 0..value
// with one comparison. Reads bytes[0, 16).
inline uint32_t AtMostMask(const uint8_t* bytes, MaskByte limit) {
#if defined(__SSE2__)
    __m128i stretch = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i lowest = _mm_min_epu8(stretch, limit.Spread); // the byte itself where it is at most
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, stretch)));
#else
    return PortableAtMostMask(bytes, limit.Value);
#endif
}

inline uint32_t PortableEqualMask(const uint8_t* bytes, uint8_t value) {
    uint32_t mask = 0;
    for (size_t i = 0; i < MaskWidth; ++i)
        mask |= static_cast<uint32_t>(bytes[i] == value) << i;
    return mask;
}

// Whether any of the bytes [0, count) is the value; count a multiple of 16. The reader asks this
// of every block it reads, for a 0x1A.
inline bool HoldsByte(const uint8_t* bytes, size_t count, MaskByte value) {
#if defined(__SSE2__)
    __m128i found = _mm_setzero_si128();
#pragma GCC unroll 8
    for (size_t at = 0; at < count; at += MaskWidth) {
        __m128i stretch = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(stretch, value.Spread));
    }
    return _mm_movemask_epi8(found) != 0;
#else
    uint32_t found = 0;
    for (size_t at = 0; at < count; at += MaskWidth)
        found |= PortableEqualMask(bytes + at, value.Value);
    return found != 0;
#endif
}

// --- Byte pairs at 32 match starts ---------------------------------------------------------------
//
// The text search tests 32 places where a match may begin at once, each by the pattern's first
// byte there and its last byte `distance` bytes on. Bit i of a pair mask stands for the start
// starts + i: set where starts[i] is first and starts[i + distance] is last. Making one reads
// starts[0, distance + 32). Two kinds make the same bits: NarrowPairs from two 16-byte masks (any
// processor) and WidePairs from one 32-byte mask (where the processor has AVX2).

constexpr size_t PairMaskStarts = 32; // starts per pair mask

inline uint32_t PortablePairMask(const uint8_t* starts, size_t distance, uint8_t first,
                                 uint8_t last) {
    uint32_t mask = 0;
    for (size_t i = 0; i < PairMaskStarts; ++i)
        mask |= static_cast<uint32_t>((starts[i] == first) & (starts[i + distance] == last)) << i;
    return mask;
}

// Pair masks from two 16-byte masks each (SSE2), or a plain loop.
struct NarrowPairs {
    MaskByte First, Last;

    NarrowPairs(uint8_t first, uint8_t last)
        : First(PrepareMaskByte(first)), Last(PrepareMaskByte(last)) {}

    uint32_t Mask(const uint8_t* starts, size_t distance) const {
#if defined(__SSE2__)
        __m128i low = Stretch(starts, distance);
        __m128i high = Stretch(starts + MaskWidth, distance);
        // A log line rarely holds the pair: then one bit mask of both halves answers.
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) return 0;
        return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
               static_cast<uint32_t>(_mm_movemask_epi8(high)) << MaskWidth;
#else
        return PortablePairMask(starts, distance, First.Value, Last.Value);
#endif
    }

#if defined(__SSE2__)
    // Per start of the 16 at `starts`: all ones where it holds the pair, else zero.
    __m128i Stretch(const uint8_t* starts, size_t distance) const {
        __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts));
        __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + distance));
        return _mm_and_si128(_mm_cmpeq_epi8(firsts, First.Spread),
                             _mm_cmpeq_epi8(lasts, Last.Spread));
    }
#endif
};

// x86 processors since about 2013 compare 32 bytes in one instruction (AVX2). GCC and Clang
// compile single functions for it (marked WIDE_MASK_CODE) while the rest of the program stays
// fit for any x86 processor; such functions may run only where WideMasksRun() says so. A
// WidePairs is made and used only inside WIDE_MASK_CODE.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define WIDE_MASK_CODE __attribute__((target("avx2")))

struct WidePairs {
    __m256i First, Last;

    WIDE_MASK_CODE WidePairs(uint8_t first, uint8_t last)
        : First(_mm256_set1_epi8(static_cast<char>(first))),
          Last(_mm256_set1_epi8(static_cast<char>(last))) {}

    WIDE_MASK_CODE uint32_t Mask(const uint8_t* starts, size_t distance) const {
        __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts));
        __m256i lasts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + distance));
        return static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(firsts, First), _mm256_cmpeq_epi8(lasts, Last))));
    }
};

// Whether the processor, and the system, which must save the wide registers, run
// WIDE_MASK_CODE. Asks the processor each time: call it once.
inline bool WideMasksRun() {
    __builtin_cpu_init(); // needed when called before the constructors have run
    return __builtin_cpu_supports("avx2");
}
#else
#define WIDE_MASK_CODE
using WidePairs = NarrowPairs; // never used: no processor here has the wide masks
inline bool WideMasksRun() {
    return false;
}
#endif
