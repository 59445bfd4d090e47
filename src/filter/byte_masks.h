// Bit masks of the bytes that equal a value, sixteen bytes at a time: bit i stands for
// bytes[i]. The line framing and the text search test a stretch of bytes with one mask instead
// of a byte at a time. SSE2 (every x86-64 processor has it) makes a mask in three instructions;
// elsewhere a plain loop gives the same bits. Below them: the masks of byte pairs that the text
// search tests 32 match starts at a time with, from two 16-byte masks or one 32-byte mask.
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

inline uint32_t PortableMatchMask(const uint8_t* bytes, uint8_t value) {
    uint32_t mask = 0;
    for (size_t i = 0; i < MaskWidth; ++i)
        mask |= static_cast<uint32_t>(bytes[i] == value) << i;
    return mask;
}

// Reads bytes[0, 16).
inline uint32_t MatchMask(const uint8_t* bytes, MaskByte value) {
#if defined(__SSE2__)
    __m128i stretch = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(stretch, value.Spread)));
#else
    return PortableMatchMask(bytes, value.Value);
#endif
}

// --- Byte pairs at 32 match starts ---------------------------------------------------------------
//
// The text search tests 32 places where a match may begin at once, each by the pattern's first
// byte there and its last byte `distance` bytes on. The starts come as two 16-byte stretches,
// low and high. The compares stay in vector registers: "no start holds the pair", the usual
// answer on a log line, then takes one mask instead of two, and the bits are made only when
// some start holds it.

constexpr size_t PairStartCount = 2 * MaskWidth; // starts tested by one MatchPairs

// Bit i stands for the start starts + i, of 16: set where that byte is first and the byte
// `distance` on is last. Reads starts[0, distance + 16).
inline uint32_t PortablePairMask(const uint8_t* starts, size_t distance, uint8_t first,
                                 uint8_t last) {
    return PortableMatchMask(starts, first) & PortableMatchMask(starts + distance, last);
}

// Which starts of the two stretches hold the pair: per start, all ones or zero.
struct PairStarts {
#if defined(__SSE2__)
    __m128i Low, High;
#else
    uint32_t Low, High; // as bit masks
#endif
};

#if defined(__SSE2__)
// The starts of the 16 at `starts` whose byte is first and whose byte `distance` on is last.
inline __m128i MatchPairStretch(const uint8_t* starts, size_t distance, MaskByte first,
                                MaskByte last) {
    __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts));
    __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + distance));
    return _mm_and_si128(_mm_cmpeq_epi8(firsts, first.Spread), _mm_cmpeq_epi8(lasts, last.Spread));
}
#endif

// Reads low[0, distance + 16) and high[0, distance + 16).
inline PairStarts MatchPairs(const uint8_t* low, const uint8_t* high, size_t distance,
                             MaskByte first, MaskByte last) {
#if defined(__SSE2__)
    return {MatchPairStretch(low, distance, first, last),
            MatchPairStretch(high, distance, first, last)};
#else
    return {PortablePairMask(low, distance, first.Value, last.Value),
            PortablePairMask(high, distance, first.Value, last.Value)};
#endif
}

inline bool AnyPair(PairStarts pairs) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(_mm_or_si128(pairs.Low, pairs.High)) != 0;
#else
    return (pairs.Low | pairs.High) != 0;
#endif
}

// Bit i stands for the start low + i; the high stretch begins highShift (at most 16) bytes
// after low, and where the two overlap their bits are merged.
inline uint32_t PairBits(PairStarts pairs, size_t highShift) {
#if defined(__SSE2__)
    auto low = static_cast<uint32_t>(_mm_movemask_epi8(pairs.Low));
    auto high = static_cast<uint32_t>(_mm_movemask_epi8(pairs.High));
#else
    uint32_t low = pairs.Low, high = pairs.High;
#endif
    return low | high << highShift;
}

// --- 32-byte masks, where the processor has AVX2 -------------------------------------------------
//
// x86 processors since about 2013 compare 32 bytes in one instruction (AVX2). GCC and Clang
// compile single functions for it (marked WIDE_MASK_CODE) while the rest of the program stays
// fit for any x86 processor; such functions may run only where WideMasksRun() says so.
// Elsewhere the same functions are plain loops that give the same bits.

constexpr size_t WideMaskWidth = 32; // bytes per wide mask

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define WIDE_MASKS_AVX2 1
#include <immintrin.h>
#define WIDE_MASK_CODE __attribute__((target("avx2")))
#else
#define WIDE_MASKS_AVX2 0
#define WIDE_MASK_CODE
#endif

// A byte value prepared once for many wide masks. Made and used only inside WIDE_MASK_CODE:
// passed to or from other code, its register would not be where the other side looks for it.
struct WideMaskByte {
#if WIDE_MASKS_AVX2
    __m256i Spread;
#else
    uint8_t Value;
#endif
};

// Whether the processor, and the system, which must save the wide registers, run
// WIDE_MASK_CODE. Asks the processor each time: call it once.
inline bool WideMasksRun() {
#if WIDE_MASKS_AVX2
    __builtin_cpu_init(); // needed when called before the constructors have run
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

WIDE_MASK_CODE inline WideMaskByte PrepareWideMaskByte(uint8_t value) {
#if WIDE_MASKS_AVX2
    return {_mm256_set1_epi8(static_cast<char>(value))};
#else
    return {value};
#endif
}

// Bit i stands for the start starts + i, of 32: set where that byte is first and the byte
// `distance` on is last. Reads starts[0, distance + 32).
WIDE_MASK_CODE inline uint32_t WidePairMask(const uint8_t* starts, size_t distance,
                                            WideMaskByte first, WideMaskByte last) {
#if WIDE_MASKS_AVX2
    __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts));
    __m256i lasts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + distance));
    __m256i pairs = _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first.Spread),
                                     _mm256_cmpeq_epi8(lasts, last.Spread));
    return static_cast<uint32_t>(_mm256_movemask_epi8(pairs));
#else
    return PortablePairMask(starts, distance, first.Value, last.Value) |
           PortablePairMask(starts + MaskWidth, distance, first.Value, last.Value) << MaskWidth;
#endif
}
