// Bit masks of the bytes that equal a value, sixteen bytes at a time: bit i stands for
// bytes[i]. The line framing and the text search test a stretch of bytes with one mask instead
// of a byte at a time. SSE2 (every x86-64 processor has it) makes a mask in three instructions;
// elsewhere a plain loop gives the same bits.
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
    return {_mm_set1_epi8(static_cast<char>(value))};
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
